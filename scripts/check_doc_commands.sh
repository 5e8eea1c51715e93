#!/usr/bin/env bash
# Runs every command of the README's and docs/'s sh blocks as it is written,
# page by page and in order, from a scratch copy of the top folder of a built
# tree, with settings, data and runtime folders of its own:
#   check_doc_commands.sh SOURCE_DIR BUILD_DIR VIRTUALDISPLAY [PAGE...]
# PAGEs are relative to SOURCE_DIR unless absolute; by default README.md and
# docs/*.md.
# A windowed program (vexdesk, the debugger, scribant) starts on a virtual
# display with its test hook, which reports the windows and every box shown
# and then closes it; the command fails when it showed a box or did not end
# with 0, and a vexdesk command when a file it names has no window. Commands that build, remove the installation or need outside
# programs (ngspice) are only checked to name files that exist. The README's
# table of programs names commands that one of the blocks must hold, and every
# link of the pages must lead to a file, heading or help-page id.
set -uo pipefail

source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
virtualdisplay=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
shift 3
pages=("$@")
if ((${#pages[@]} == 0)); then
  pages=(README.md)
  for page in "$source_dir"/docs/*.md; do pages+=("docs/${page##*/}"); done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
top=$scratch/top
mkdir -p "$top/build" "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime" "$scratch/none"
chmod 700 "$scratch/runtime"
# A copy of the sources, as a clean clone holds them, so that what a command
# writes stays in the copy; the build's entries are linked.
for entry in "$source_dir"/* "$source_dir"/.[!.]*; do
  name=${entry##*/}
  case $name in
    build* | .git) ;;
    *) cp -r "$entry" "$top/$name" ;;
  esac
done
for entry in "$build_dir"/*; do ln -s "$entry" "$top/build/${entry##*/}"; done

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_DIRS=$scratch/none LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM VEXDESK_TEST_HOOKS

failures=0
fail() {
  echo "FAILED ($1): $2"
  [ -n "${3:-}" ] && printf '%s\n' "$3" | tail -n 20 | sed 's/^/    /'
  failures=$((failures + 1))
}

# The lines of a page's sh blocks.
commands_of() {
  awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside && NF' "$1"
}

# Each word naming a file of the tree must exist (outputs after -o excepted).
check_files() {
  local page=$1 command=$2 previous= word
  for word in $command; do
    if [[ $word =~ ^(build|examples|docs|scripts|solver|diagram|help)/ && $previous != -o ]]; then
      [ -e "$top/$word" ] || fail "$page" "$command" "no file $word"
    fi
    previous=$word
  done
}

# A dialog screenshot run is over when the last picture its script names is
# written; the hook's lines wait for that.
awaited_picture() {
  local command=$1 script= folder= previous= word
  for word in $command; do
    [ "$previous" = --dialog-screenshots ] && script=$word
    [ "$previous" = --screenshot-dir ] && folder=$word
    previous=$word
  done
  [ -n "$script" ] && [ -n "$folder" ] || return 0
  local name
  name=$(awk '$1 == "filename" { name = $2 } END { print name }' "$top/$script")
  [ -n "$name" ] && printf '%s' "$top/$folder/$name.png"
}

# The files a vexdesk command opens: its words after the program but the
# switches, their values and screen layouts (which open the files they name).
named_files() {
  local command=$1 previous= word first=1
  for word in $command; do
    if ((first)); then
      first=0
    elif [[ $word != -* && $previous != --* && $word != *.lay ]]; then
      printf '%s\n' "$word"
    fi
    previous=$word
  done
}

# The files named that no window of the state shows: a window's title holds
# the file's name without its extension (a diagram's names its problem).
unopened_files() {
  local command=$1 state=$2 titles file stem
  titles=$(printf '%s' "$state" | grep -o '"windows":\[[^]]*\]' | grep -o '"title":"[^"]*"')
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    stem=${file##*/}
    stem=${stem%.*}
    grep -qF -- "$stem" <<<"$titles" || printf '%s ' "$file"
  done < <(named_files "$command")
}

run_windowed() {
  local page=$1 command=$2 status picture input
  picture=$(awaited_picture "$command")
  [ -z "$picture" ] || rm -f "$picture"
  rm -f "$scratch/input" && mkfifo "$scratch/input"
  (cd "$top" && VEXDESK_TEST_HOOKS=1 "$virtualdisplay" bash -c "$command" <"$scratch/input" >"$scratch/output" 2>&1) &
  local program=$!
  exec {input}>"$scratch/input"
  if [ -n "$picture" ]; then
    for _ in $(seq 3000); do
      [ -e "$picture" ] && break
      kill -0 "$program" 2>/dev/null || break
      sleep 0.1
    done
  fi
  # The debugger is closed once its pages are filled, not while it starts.
  local ready='"boxes"' asked=0
  [[ $command == build/vexdesk/debugger* ]] && ready='"Variables":[["'
  for _ in $(seq 3000); do
    printf 'state\n' >&"$input"
    asked=$((asked + 1))
    while (($(grep -c '^{' "$scratch/output") < asked)) && kill -0 "$program" 2>/dev/null; do sleep 0.05; done
    [[ $(grep '^{' "$scratch/output" | tail -n 1) == *"$ready"* ]] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  printf 'close\n' >&"$input"
  exec {input}>&-
  wait "$program"
  status=$?
  local output state
  output=$(cat "$scratch/output")
  state=$(printf '%s\n' "$output" | grep '^{' | tail -n 1)
  if ((status != 0)); then
    fail "$page" "$command" "exit code $status"$'\n'"$output"
  elif [ -z "$state" ]; then
    fail "$page" "$command" "no state from the test hook"$'\n'"$output"
  elif [[ $state != *'"boxes":[]'* ]]; then
    fail "$page" "$command" "a box was shown: $(printf '%s' "$state" | grep -o '"boxes":\[[^]]*\]')"
  elif [[ $command == build/vexdesk/vexdesk* ]] && [ -n "$(unopened_files "$command" "$state")" ]; then
    fail "$page" "$command" "not open: $(unopened_files "$command" "$state")"
  elif [ -n "$picture" ] && [ ! -s "$picture" ]; then
    fail "$page" "$command" "no picture ${picture#"$top/"}"
  fi
}

run_plain() {
  local page=$1 command=$2 output status
  output=$(cd "$top" && bash -c "$command" </dev/null 2>&1)
  status=$?
  ((status == 0)) || fail "$page" "$command" "exit code $status"$'\n'"$output"
}

all_commands=
for page in "${pages[@]}"; do
  while IFS= read -r line; do
    command=${line%%  #*}
    command=${command%"${command##*[! ]}"}
    all_commands+=$command$'\n'
    echo "$page: $command"
    case $command in
      "bash scripts/run.sh"* | "bash scripts/test.sh"* | "bash scripts/fuzz.sh"* | ctest* | cmake* | \
        solver/app/bench/*_vs_ngspice.py* | "build/vexdesk/uninstall")
        program=${command%% *}
        if [[ $command == bash* || $command == ctest* || $command == cmake* || ! -e $top/$program ]]; then
          check_files "$page" "$command"
        elif [ ! -x "$top/$program" ]; then
          fail "$page" "$command" "not an executable"
        fi
        ;;
      build/vexdesk/vexdesk* | build/vexdesk/debugger* | build/vexdesk/scribant*)
        run_windowed "$page" "$command"
        ;;
      *)
        run_plain "$page" "$command"
        ;;
    esac
  done < <(if [[ $page == /* ]]; then commands_of "$page"; else commands_of "$source_dir/$page"; fi)
done

# The README's table of programs: each command shown there is one of the blocks'.
if [[ " ${pages[*]} " == *" README.md "* ]]; then
  while IFS= read -r command; do
    grep -qxF -- "$command" <<<"$all_commands" || fail README.md "$command" "in the table but in no sh block"
  done < <(grep '^|' "$source_dir/README.md" | grep -o '`[^`]*`' | tr -d '`' | grep -E '^(build/|java |octave-cli |bash )')
fi

# Links between the pages, and into the help books, lead to a file and, with
# an anchor, to a heading of a page or an id of a help page.
slugs_of() {
  grep '^#' "$1" | sed 's/^#* *//' | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
for page in "${pages[@]}"; do
  [[ $page == /* ]] && file=$page || file=$source_dir/$page
  while IFS= read -r link; do
    target=${link%%#*}
    anchor=
    [[ $link == *#* ]] && anchor=${link#*#}
    [ -n "$target" ] && path=$(dirname "$file")/$target || path=$file
    if [ ! -e "$path" ]; then
      fail "$page" "link $link" "no file $target"
    elif [ -n "$anchor" ] && [[ $path == *.md ]] && ! slugs_of "$path" | grep -qxF -- "$anchor"; then
      fail "$page" "link $link" "no heading for #$anchor"
    elif [ -n "$anchor" ] && [[ $path == *.html ]] && ! grep -qF "id=\"$anchor\"" "$path"; then
      fail "$page" "link $link" "no id $anchor"
    fi
  done < <(grep -o '](\([^)]*\))' "$file" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:')
done

if ((failures)); then
  echo "$failures fault(s) found"
  exit 1
fi
echo "Every command ran and every link leads somewhere."
