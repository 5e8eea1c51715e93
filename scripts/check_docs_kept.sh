#!/usr/bin/env bash
# Checks that a rewrite of the README lost nothing: every command line and
# every code span of the old README, and every word and figure of its text,
# is still found in README.md or docs/*.md.
#   bash scripts/check_docs_kept.sh [OLD_README]
# Without an argument the old README is the one of commit 03c2fe5, the last
# before README.md was split into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."

old=$(mktemp)
trap 'rm -f "$old"' EXIT
if (($#)); then
  cp "$1" "$old"
else
  git show 03c2fe5:README.md >"$old"
fi
# vexdesk's benchmarks have since moved out of the program folder: the old
# README's build/vexdesk/<subsystem>/bench/ paths are now under
# build/vexdesk-build/.
sed -i -E 's#build/vexdesk/([A-Za-z0-9_/]+)/bench/#build/vexdesk-build/\1/bench/#g' "$old"

# One line of text with every run of white space made one blank, so that a
# span or command wrapped differently still matches.
flatten() { tr '\n\t' '  ' | tr -s ' '; }
new=$(cat README.md docs/*.md | flatten)

missing=0
report() {
  echo "missing $1: $2"
  missing=$((missing + 1))
}

# Command lines: the indented blocks.
while IFS= read -r line; do
  command=$(printf '%s' "$line" | flatten | sed 's/^ //; s/ $//')
  [[ $new == *"$command"* ]] || report command "$command"
done < <(grep -E '^    [^ -]' "$old")

# Code spans, wherever the old text wrapped them.
while IFS= read -r span; do
  [[ $new == *"$span"* ]] || report span "$span"
done < <(flatten <"$old" | grep -o '`[^`]*`' | sort -u)

# Words and figures, stripped of the punctuation around them. The figures
# measured against ngspice and their commentary are replaced by each new
# run of the comparison: their words are not held to.
measured=$(mktemp)
trap 'rm -f "$old" "$measured"' EXIT
sed '/^Figures of one run on a shared 8-core/,/^the order itself\.$/d' "$old" >"$measured"
declare -A have=()
while IFS= read -r word; do [[ -z $word ]] || have[$word]=1; done < <(printf '%s' "$new" | tr ' ' '\n' | sed 's/^[[:punct:]]*//; s/[[:punct:]]*$//' | sort -u)
while IFS= read -r word; do
  [[ -z $word || -n ${have[$word]+x} ]] || report word "$word"
done < <(flatten <"$measured" | tr ' ' '\n' | sed 's/^[[:punct:]]*//; s/[[:punct:]]*$//' | sort -u)

if ((missing)); then
  echo "$missing item(s) of the old README are in neither README.md nor docs/"
  exit 1
fi
echo "Every command, code span and word of the old README is kept."
