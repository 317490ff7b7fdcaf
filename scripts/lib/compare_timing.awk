# The comparison table of scripts/compare_timing.sh, from the files its runs left in work:
# veltrum_R.csv, bench_R.csv and floor_R.txt for R from 1 to runs, and the wall times in
# veltrum.time, bench.time and floor.time. Run with result_table.awk, which reads the harness's
# tables.
function sortList(list, v,    n, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return n
}
function median(list,    v, n) {
    n = sortList(list, v)
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
# Largest over smallest; 0 when a figure is missing or 0.
function spread(list,    v, n) {
    n = sortList(list, v)
    return n < runs || v[1] <= 0 ? 0 : v[n] / v[1]
}
function sum(list,    v, n, i, s) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++)
        s += v[i]
    return s
}
# One benchmark run: per cell, the fastest and the mean of its repetitions, per element.
function readBench(file,    line, c, n, name, part, perElement, key, k) {
    delete repMin
    delete repSum
    delete repCount
    while ((getline line < file) > 0) {
        n = split(line, c, ",")
        if (c[1] !~ /^"/ || c[9] != "")
            continue
        name = c[1]
        gsub(/"/, "", name)
        if (name ~ /_(mean|median|stddev|cv)$/)
            continue
        split(name, part, "/")
        # The bit-input forms' figure is per byte of 8 bits.
        perElement = part[1] ~ /_1u$/ ? c[n] / 8 : c[n]
        key = part[1] SUBSEP part[3]
        if (!(key in repMin) || perElement < repMin[key])
            repMin[key] = perElement
        repSum[key] += perElement
        repCount[key]++
    }
    close(file)
    for (k in repCount) {
        gbMin[k] = gbMin[k] " " repMin[k]
        gbMean[k] = gbMean[k] " " repSum[k] / repCount[k]
    }
}
# One floor run: the medians over its windows of the mean ticks per add (the figure whose spread
# over the runs is the machine's) and of the fastest span's (the tick rate over the core clock).
function readFloor(file,    line, f, means, fastest) {
    means = fastest = ""
    while ((getline line < file) > 0) {
        if (line ~ /^#/)
            continue
        split(line, f, " ")
        fastest = fastest " " f[2]
        means = means " " f[3]
    }
    close(file)
    floorRuns = floorRuns " " median(means)
    floorFastest = floorFastest " " median(fastest)
}
function readTimes(file,    line, list) {
    list = ""
    while ((getline line < file) > 0)
        list = list " " line
    close(file)
    return list
}
function mark(ok) {
    return ok ? "yes" : "**no**"
}
BEGIN {
    for (r = 1; r <= runs; r++) {
        readResultTable(work "/veltrum_" r ".csv", kq, kqNames, kqLengths)
        readBench(work "/bench_" r ".csv")
        readFloor(work "/floor_" r ".txt")
    }
    # Rows and columns in the benchmark's order, which is the shared table's.
    file = work "/bench_1.csv"
    while ((getline line < file) > 0) {
        split(line, c, ",")
        name = c[1]
        gsub(/"/, "", name)
        if (name !~ /\// || name ~ /_(mean|median|stddev|cv)$/)
            continue
        split(name, part, "/")
        addOnce(functions, part[1])
        addOnce(lengths, part[3])
    }
    floorSpread = spread(floorRuns)
    printf "Floor: %.4f ticks per add over whole windows, max/min over the runs %.3f (the floor's " \
        "spread); fastest span %.4f ticks per add (the core runs %.2f times the tick rate).\n\n",
        median(floorRuns), floorSpread, median(floorFastest), 1 / median(floorFastest)
    print "| function | length | veltrum | bench min | bench mean | veltrum/min | veltrum/mean " \
        "| veltrum max/min | bench max/min (min) | bench max/min (mean) | agrees | repeats |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
    for (i = 1; i <= functions["n"]; i++)
        for (l = 1; l <= lengths["n"]; l++) {
            fn = functions[i]
            len = lengths[l]
            key = fn SUBSEP len
            v = median(kq[key])
            bmin = median(gbMin[key])
            bmean = median(gbMean[key])
            vs = spread(kq[key])
            bsMin = spread(gbMin[key])
            bsMean = spread(gbMean[key])
            agrees = repeats = "-"
            if (len + 0 >= 512) {
                checked++
                a = v >= bmin / floorSpread && v <= bmean * floorSpread
                rp = vs > 0 && vs <= floorSpread * 1.1 && vs <= bsMean
                agreed += a
                repeated += rp
                agrees = mark(a)
                repeats = mark(rp)
            }
            printf "| `%s` | %d | %.4f | %.4f | %.4f | %.2f | %.2f | %.3f | %.3f | %.3f | %s | %s |\n",
                fn, len, v, bmin, bmean, (bmin > 0 ? v / bmin : 0), (bmean > 0 ? v / bmean : 0),
                vs, bsMin, bsMean, agrees, repeats
            if (len + 0 >= 512) {
                ratios = ratios " " (bmean > 0 ? v / bmean : 0)
                vSpreads = vSpreads " " vs
                bSpreads = bSpreads " " bsMean
            }
        }
    vTime = readTimes(work "/veltrum.time")
    bTime = readTimes(work "/bench.time")
    fTime = readTimes(work "/floor.time")
    print ""
    printf "At lengths of 512 or more (%d cells): veltrum/mean median %.2f; max/min median " \
        "veltrum %.3f, bench %.3f.\n", checked, median(ratios), median(vSpreads), median(bSpreads)
    printf "Agreement (between the benchmark's min and mean, or within the floor's %.3f of " \
        "them): %d of %d cells.\n", floorSpread, agreed, checked
    printf "Repeatability (max/min at most the floor's x 1.1 and at most the benchmark's): " \
        "%d of %d cells.\n", repeated, checked
    printf "Wall time per run, median (total): veltrum -B %.2f s (%.1f s), benchmark %.2f s " \
        "(%.1f s), floor probe %.2f s (%.1f s).\n",
        median(vTime), sum(vTime), median(bTime), sum(bTime), median(fTime), sum(fTime)
    printf "Cost (veltrum at most a fifth of the benchmark): %s, ratio %.3f.\n",
        (sum(vTime) * 5 <= sum(bTime) ? "met" : "missed"), sum(vTime) / sum(bTime)
}
