# One result table (veltrum -r) as a grid on the console: a row per function, a column per
# length, each cell the clocks per element as the table holds them. Run with result_table.awk;
# file names the table.
BEGIN {
    readResultTable(file, clocks, names, lengths)
    printf "%-15s", "VectorLength"
    for (j = 1; j <= lengths["n"]; j++)
        printf " %8s", lengths[j]
    printf "\n"
    for (i = 1; i <= names["n"]; i++) {
        printf "%-15s", names[i]
        for (j = 1; j <= lengths["n"]; j++) {
            cell = clocks[names[i], lengths[j]]
            sub(/^ /, "", cell)
            printf " %8s", cell == "" ? "-" : cell
        }
        printf "\n"
    }
}
