# The layer check. The first input is docs/components.md, whose index gives the layers, lowest
# first, and each source file's layer; the other inputs are the source files of the production
# folders. An include names a header by its file name, the part of its path after the last '/',
# however that path is written and in quotes or angle brackets alike, as the index names each file
# once. Prints one line per fault and exits 1 when there is any: an include of a header of a layer
# above the file's own, of a stand-in header that is not public from outside the stand-in, or, in
# quotes, of a header the index does not know (in angle brackets an unknown name is the system's);
# a source file the index misses or a file it names that is not there; a link of the index that
# leads to no section of the document.

function trim(text) {
    gsub(/^[ \t`]+|[ \t`]+$/, "", text)
    return text
}

function fault(text) {
    print text
    faults++
}

# The anchor of a heading, as the document's links spell it.
function anchor(heading) {
    heading = tolower(heading)
    gsub(/[^a-z0-9 _-]/, "", heading)
    gsub(/ /, "-", heading)
    return heading
}

# A row of the index: "| `a.h`, `a.cpp` | layer | ... |" under the heading of a.h's folder.
function indexRow(line,    cells, names, n, i, path, layer, isPublic) {
    split(line, cells, "|")
    layer = trim(cells[3])
    isPublic = sub(/, public$/, "", layer)
    n = split(cells[2], names, ",")
    for (i = 1; i <= n; i++) {
        path = folder trim(names[i])
        public[path] = isPublic
        if (!(layer in rank))
            fault("docs/components.md: " path " is in the unknown layer " layer)
        layerOf[path] = layer
        if (trim(names[i]) in pathOf)
            fault("docs/components.md: two files are named " trim(names[i]))
        pathOf[trim(names[i])] = path
    }
}

# Faults an include of the indexed header of that name by the current file.
function checkInclude(header,    target, own) {
    target = pathOf[header]
    own = layerOf[file]
    if (layerOf[target] == "stand-in" && !public[target] && own != "stand-in")
        fault(file ": includes " header ", a stand-in header that is not public")
    else if (rank[layerOf[target]] > rank[own])
        fault(file ": includes " header ", a header of the " layerOf[target] \
              " layer, above its own " own " layer")
}

NR == FNR && /^#/ {
    heading = $0
    sub(/^#+ /, "", heading)
    anchors[anchor(heading)] = 1
    inIndex = /^## Index$/ || (inIndex && !/^## /)
    folder = ""
    if (inIndex && match($0, /^### `[^`]+`$/))
        folder = substr($0, 6, RLENGTH - 6)
    next
}

NR == FNR && inIndex && folder == "" && /^\| `[^`]+` \|/ {
    rank[trim(substr($0, 2, index(substr($0, 2), "|") - 1))] = ++layers
    next
}

NR == FNR && inIndex && folder != "" && /^\| `/ {
    indexRow($0)
    next
}

NR == FNR && inIndex && /^\[[^]]+\]: #/ {
    links[substr($2, 2)] = 1
    next
}

NR == FNR {
    next
}

FNR == 1 {
    file = FILENAME
}

# A path as written may reach a header by any way (a "../" or "./" of its own or an include
# directory's), so only its file name tells which header it is.
/^[ \t]*#[ \t]*include[ \t]*["<]/ && (layerOf[file] in rank) {
    header = $0
    sub(/^[^"<]*["<]/, "", header)
    sub(/[">].*/, "", header)
    sub(/.*\//, "", header)
    if (header in pathOf)
        checkInclude(header)
    else if ($0 ~ /^[ \t]*#[ \t]*include[ \t]*"/)
        fault(file ": includes " header ", which the index does not know")
}

END {
    if (layers == 0)
        fault("docs/components.md: the index names no layers")
    for (i = 2; i < ARGC; i++) {
        listed[ARGV[i]] = 1
        if (!(ARGV[i] in layerOf))
            fault(ARGV[i] ": not in the index of docs/components.md")
    }
    for (path in layerOf)
        if (!(path in listed))
            fault("docs/components.md: the index names " path ", which is not there")
    for (link in links)
        if (!(link in anchors))
            fault("docs/components.md: the index links #" link ", which is no section")
    exit (faults > 0)
}
