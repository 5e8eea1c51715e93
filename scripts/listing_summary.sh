#!/usr/bin/env bash
# Shows what each result table of a solver listing holds in a few lines: its
# title, about a dozen rows spread evenly over the independent variable, and
# the minimum, maximum and final value of every listed variable; then the
# solver's messages and their count. The start of a table is often all
# zeros (a source that switches on later), so the first lines of the
# listing say little.
#   listing_summary.sh <listing> [rows]
set -euo pipefail
listing=${1:?usage: listing_summary.sh <listing> [rows]}
rows=${2:-11}

awk -v wanted="$rows" '
function flush(   i, k, target, span, last, c, line, width, h) {
    if (count == 0)
        return
    print title
    # A heading too wide for the line goes on in the next, below a blank
    # first column as wide as the first field of a row: joined without that
    # column, its numbers stand over their values, as in the rows.
    width = 0
    if (match(text[1], /^ *[^ ]+/))
        width = RLENGTH
    for (h = 1; h <= headingMore; ++h)
        heading = heading substr(more[h], width + 1)
    print heading
    span = x[count] - x[1]
    last = 0
    for (k = 0; k < wanted; ++k) {
        target = x[1] + (wanted > 1 ? span * k / (wanted - 1) : 0)
        for (i = last + 1; i <= count && x[i] < target; ++i)
            ;
        if (i > count)
            i = count
        if (i != last)
            print text[i]
        last = i
    }
    printf "  %-14s %14s %14s %14s\n", "variable", "minimum", "maximum", "final value"
    for (c = 1; c <= columns; ++c)
        printf "  %-14s %14s %14s %14s\n", (c in names ? names[c] : c), lowText[c], highText[c], value[count, c]
    print ""
    count = 0
    delete seen
}
# The messages of the solver and their count, shown after the tables.
/^[!?]/ || /^Number of errors:/ { messages[++messageCount] = $0 }
# The legend before a table names its columns.
/^#/ { flush(); title = $0; delete names; next }
/^  [0-9]+ \.\.\. / { names[$1] = $3; next }
/^ +X( +[0-9]+)+ *$/ { flush(); heading = $0; headingMore = 0; columns = NF - 1; inside = 1; next }
inside && /^ +[0-9]+( +[0-9]+)* *$/ { more[++headingMore] = $0; columns += NF; next }
# A row too wide for the line goes on, indented, in the next line.
inside && /^   +[-+0-9.]/ && count > 0 {
    for (f = 1; f <= NF; ++f) {
        ++filled
        value[count, filled] = $f
        track(filled, $f)
    }
    line = $0
    sub(/^ +/, "", line)
    text[count] = text[count] "  " line
    next
}
inside && /^  [-+0-9.]/ {
    ++count
    x[count] = $1 + 0
    text[count] = $0
    filled = 0
    for (f = 2; f <= NF; ++f) {
        ++filled
        value[count, filled] = $f
        track(filled, $f)
    }
    next
}
inside { inside = 0; flush() }
END {
    flush()
    for (m = 1; m <= messageCount; ++m)
        print messages[m]
}
function track(c, field) {
    if (!(c in seen) || field + 0 < low[c]) {
        low[c] = field + 0; lowText[c] = field
    }
    if (!(c in seen) || field + 0 > high[c]) {
        high[c] = field + 0; highText[c] = field
    }
    seen[c] = 1
}
' "$listing"
