# The harness's CSV result table (veltrum -r), read by the entry scripts' reports.

# Appends value to list, once: list[1..list["n"]] in the order first seen.
function addOnce(list, value) {
    if (("seen", value) in list)
        return
    list["seen", value] = 1
    list[++list["n"]] = value
}
# Reads one result table. A row's function name is its first two cells (the prefix and base, then
# the type); its length is the first number among its parameter cells, as the CRC tests have one
# length parameter. Appends each row's clocks per element to clocks[name, length], each after a
# blank, so that several tables gather a list per cell; lists the names and lengths in the order
# they first appear.
function readResultTable(file, clocks, names, lengths,
                         line, c, n, i, name, len, clocksColumn, commentColumn) {
    while ((getline line < file) > 0) {
        n = split(line, c, ",")
        if (c[1] == "function") {
            for (i = 1; i <= n; i++) {
                if (c[i] == "Clocks") clocksColumn = i
                if (c[i] == "Comment") commentColumn = i
            }
            continue
        }
        if (!clocksColumn || n < clocksColumn || c[1] == "END_DATA")
            continue
        name = c[1] "_" c[2]
        len = ""
        for (i = 3; i < commentColumn && len == ""; i++)
            if (c[i] ~ /^[0-9]+$/)
                len = c[i]
        if (len == "")
            continue
        addOnce(names, name)
        addOnce(lengths, len)
        clocks[name, len] = clocks[name, len] " " c[clocksColumn]
    }
    close(file)
}
