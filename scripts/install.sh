#!/usr/bin/env bash
# Installs the QuarnOrvel plug-in for the current user: builds what is missing,
# copies the VST3 bundle into ~/.vst3 (or the --prefix folder) and puts the
# demonstration model banks of the nineteen instruments into the folder the
# plug-in reads them from (~/.config/Quarn Weald/QuarnOrvel). The banks are
# rendered once into the build folder and reused; banks already in the model
# folder are never replaced. What it installs is listed in a manifest, and
# --uninstall removes exactly that.
#
#   bash scripts/install.sh [--prefix folder] [--build-dir folder] [--no-build]
#                           [--only stem]... [--uninstall]
#
# --only limits the banks to the named instruments (repeatable); --no-build
# takes the build folder as it is.
#
# A run that fails or is interrupted (Ctrl-C, SIGTERM) undoes what it did,
# and says what it took out again: the bundle and the banks are as they
# were, and no temporary folder stays. The bank cache holds only banks the
# bank maker made whole. JOBS sets the number of compile jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
build_type="${BUILD_TYPE:-Release}"
prefix="$HOME/.vst3"
models="$HOME/.config/Quarn Weald/QuarnOrvel"
manifest="$models/install-manifest.txt"
do_build=1
uninstall=0
only=()

usage() {
  sed -n '/^#   bash/,/^# takes/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit "${1:-2}"
}

fail() {
  echo "install: $1" >&2
  exit "${2:-1}"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) [ $# -ge 2 ] || usage; prefix="$2"; shift 2 ;;
    --build-dir) [ $# -ge 2 ] || usage; build="$2"; shift 2 ;;
    --only) [ $# -ge 2 ] || usage; only+=("$2"); shift 2 ;;
    --no-build) do_build=0; shift ;;
    --uninstall) uninstall=1; shift ;;
    -h|--help) usage 0 ;;
    *) echo "install: unknown argument \"$1\"" >&2; usage ;;
  esac
done

case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

# Temporary folders are named after the run's process, so that a later run
# tells the ones of a run that ended from those of one still going.
stale() {
  local pid="${1##*/}"
  pid="${pid#"$2".}"
  pid="${pid%%.*}"
  case "$pid" in '' | *[!0-9]*) return 0 ;; esac
  # another user's process may not be signalled, but it is there
  ! kill -0 "$pid" 2>/dev/null && [ ! -d "/proc/$pid" ]
}

# Removes the staging folders that runs which ended left in a bundle folder.
sweep_staging() {
  local d
  for d in "$1"/.QuarnOrvel.vst3.*; do
    if [ -d "$d" ] && stale "$d" .QuarnOrvel.vst3; then rm -rf -- "$d"; echo "removed $d"; fi
  done
}

# manifest lines: kind, tab, path (, tab, sha256 of a bank as installed)
record() { printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >>"$manifest"; }
recorded() { [ -f "$manifest" ] && cut -f2 "$manifest" | grep -Fxq -- "$1"; }

if [ "$uninstall" = 1 ]; then
  prefixes=("$prefix")
  if [ ! -f "$manifest" ]; then
    sweep_staging "$prefix"
    echo "install: nothing to uninstall (no manifest at $manifest)"
    exit 0
  fi
  folders=()
  while IFS=$'\t' read -r kind path sum; do
    case "$kind" in
      bundle)
        prefixes+=("$(dirname "$path")")
        if [ -d "$path" ]; then rm -rf -- "$path"; echo "removed $path"; fi ;;
      bank)
        if [ -f "$path" ]; then
          if [ "$(sha256sum <"$path" | cut -d' ' -f1)" = "$sum" ]; then
            rm -f -- "$path"; echo "removed $path"
          else
            echo "kept $path: it changed since it was installed"
          fi
        fi ;;
      folder) folders=("$path" "${folders[@]}") ;;
    esac
  done <"$manifest"
  rm -f -- "$manifest"
  for p in "${prefixes[@]}"; do sweep_staging "$p"; done
  # folders the install made go too, deepest first, when nothing else is in them
  for d in "${folders[@]}"; do
    [ -d "$d" ] && rmdir -- "$d" 2>/dev/null && echo "removed $d" || true
  done
  exit 0
fi

# The folders the install would make must be makeable: no file in the way,
# and the folder they would go into writable.
for d in "$prefix" "$models"; do
  while [ ! -d "$d" ]; do
    [ -e "$d" ] && fail "\"$d\" is a file, not a folder" 2
    d="$(dirname "$d")"
  done
  [ -w "$d" ] || fail "cannot write into the folder \"$d\"" 2
done

bundle="$build/product/resources/QuarnOrvel_artefacts/$build_type/VST3/QuarnOrvel.vst3"
maker="$build/tools/runa_demo_bank_maker"

if [ "$do_build" = 1 ]; then
  if [ "$(id -u)" = 0 ]; then
    "$root/scripts/install-deps.sh" "$root/scripts/packages.txt"
  fi
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_ARGS:-}
  fi
  cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target QuarnOrvel_VST3 runa_demo_bank_maker
fi

for needed in "$bundle" "$maker"; do
  if [ ! -e "$needed" ]; then
    fail "$needed is missing; build first (bash scripts/build.sh)"
  fi
done

# the instruments, as the bank maker's usage lists them
instruments=" $("$maker" --help | sed -n 's/^instruments: //p') "
for stem in "${only[@]}"; do
  case "$instruments" in
    *" $stem "*) ;;
    *) fail "there is no instrument \"$stem\"; the instruments are:$instruments" 2 ;;
  esac
done

# What this run changes, undone when it fails or is interrupted.
work=""            # a render of banks in the cache
part=""            # a bank being copied
staging=""         # the new bundle, and the one it replaces, beside the target
bundle_placed=0    # the target is this run's new bundle
banks_placed=()
folders_made=()
made_folders=()    # every folder this run made, outermost first
manifest_lines=-1  # the manifest's lines before the run; -1: there was none
maker_pid=""
done_ok=0

finish() {
  local rc=$?
  set +e
  trap '' INT TERM HUP
  if [ -n "$maker_pid" ]; then kill "$maker_pid" 2>/dev/null; wait "$maker_pid" 2>/dev/null; fi
  [ -n "$work" ] && rm -rf -- "$work"
  [ -n "$part" ] && rm -f -- "$part"
  local undone=()
  if [ "$done_ok" = 0 ]; then
    local i names=""
    for ((i = ${#banks_placed[@]} - 1; i >= 0; i--)); do
      rm -f -- "${banks_placed[$i]}"
      names=" $(basename "${banks_placed[$i]}")$names"
    done
    [ -n "$names" ] && undone+=("removed the model banks it had put into $models:$names")
    if [ "$bundle_placed" = 1 ]; then
      rm -rf -- "$target"
      if [ -d "$staging/old" ]; then
        mv -- "$staging/old" "$target"
        undone+=("removed $target it had installed, and put back the bundle that was there")
      else
        undone+=("removed $target it had installed")
      fi
    fi
    if [ "$manifest_lines" -lt 0 ]; then
      rm -f -- "$manifest"
    elif [ -f "$manifest" ] && [ "$(wc -l <"$manifest")" != "$manifest_lines" ]; then
      head -n "$manifest_lines" -- "$manifest" >"$manifest.undo.$$" && mv -f -- "$manifest.undo.$$" "$manifest"
      rm -f -- "$manifest.undo.$$"
    fi
  fi
  [ -n "$staging" ] && rm -rf -- "$staging"
  if [ "$done_ok" = 0 ]; then
    for ((i = ${#made_folders[@]} - 1; i >= 0; i--)); do
      rmdir -- "${made_folders[$i]}" 2>/dev/null && undone+=("removed the folder ${made_folders[$i]} it had made")
    done
    # what the user last read may be an "installed" line: say what is gone again
    for i in "${undone[@]}"; do echo "install: undone: $i" >&2; done
  fi
  exit "$rc"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Creates a folder and its missing parents; folders_made lists those made.
make_folder() {
  local missing=() d="$1" message
  folders_made=()
  while [ ! -d "$d" ]; do missing=("$d" "${missing[@]}"); d="$(dirname "$d")"; done
  for d in "${missing[@]}"; do
    if ! message="$(mkdir -- "$d" 2>&1)"; then
      # another run (a second install at once) may have made it meanwhile
      [ -d "$d" ] && continue
      fail "cannot create the folder \"$d\" (${message##*: })"
    fi
    folders_made+=("$d")
    made_folders+=("$d")
  done
}

# The banks are rendered once into the build folder; a render that ended
# without finishing leaves nothing behind there.
cache="$build/install-banks"
make_folder "$cache"
for d in "$cache"/.render.*; do
  if [ -d "$d" ] && stale "$d" .render; then rm -rf -- "$d"; fi
done

render() {
  if ! command -v fluidsynth >/dev/null; then
    fail "rendering the banks needs fluidsynth (Debian: apt-get install fluidsynth)"
  fi
  work="$(mktemp -d "$cache/.render.$$.XXXXXX")"
  local rc=0
  # in the background, so that a signal reaches this script at once
  "$maker" "$work" "$@" &
  maker_pid=$!
  wait "$maker_pid" || rc=$?
  maker_pid=""
  [ "$rc" = 0 ] || fail "rendering the banks failed (the bank maker's message is above)"
  mv -f -- "$work"/*.qob "$cache/"
  rm -rf -- "$work"
  work=""
}

banks=()
if [ ${#only[@]} -eq 0 ]; then
  if [ ! -f "$cache/.complete" ]; then
    echo "rendering the demonstration banks of all nineteen instruments (once)"
    render
    touch "$cache/.complete"
  fi
  for f in "$cache"/*.qob; do banks+=("$f"); done
else
  missing=()
  for stem in "${only[@]}"; do
    [ -f "$cache/$stem.qob" ] || missing+=("$stem")
    banks+=("$cache/$stem.qob")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "rendering the demonstration banks of ${missing[*]} (once)"
    args=()
    for stem in "${missing[@]}"; do args+=(--only "$stem"); done
    render "${args[@]}"
  fi
fi
# the cache is the build's: it stays
made_folders=()

[ -f "$manifest" ] && manifest_lines="$(wc -l <"$manifest")"
make_folder "$models"
[ -f "$manifest" ] || : >"$manifest"
for d in "${folders_made[@]}"; do record folder "$d"; done

make_folder "$prefix"
for d in "${folders_made[@]}"; do record folder "$d"; done

target="$prefix/QuarnOrvel.vst3"
if [ -d "$target" ] && diff -rq "$bundle" "$target" >/dev/null 2>&1; then
  echo "up to date: $target"
else
  [ -e "$target" ] && echo "replacing $target"
  sweep_staging "$prefix" >/dev/null
  staging="$(mktemp -d "$prefix/.QuarnOrvel.vst3.$$.XXXXXX")"
  cp -a -- "$bundle" "$staging/new" || fail "cannot copy the bundle into \"$prefix\""
  if [ -e "$target" ]; then mv -- "$target" "$staging/old"; fi
  bundle_placed=1
  mv -- "$staging/new" "$target"
  chmod 755 "$target"
  echo "installed $target"
fi
recorded "$target" || record bundle "$target"

installed=0
for bank in "${banks[@]}"; do
  name="$(basename "$bank")"
  dest="$models/$name"
  if [ -e "$dest" ]; then
    if recorded "$dest" && cmp -s "$bank" "$dest"; then
      echo "up to date: $dest"
    else
      echo "kept your $dest: an existing bank is never replaced"
    fi
    continue
  fi
  part="$dest.part.$$"
  cp -- "$bank" "$part" || fail "cannot copy the bank \"$name\" into \"$models\""
  mv -- "$part" "$dest"
  part=""
  banks_placed+=("$dest")
  record bank "$dest" "$(sha256sum <"$dest" | cut -d' ' -f1)"
  installed=$((installed + 1))
done

done_ok=1
echo "installed $installed of ${#banks[@]} model banks into $models"
