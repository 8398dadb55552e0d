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

# manifest lines: kind, tab, path (, tab, sha256 of a bank as installed)
record() { printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >>"$manifest"; }
recorded() { [ -f "$manifest" ] && cut -f2 "$manifest" | grep -Fxq -- "$1"; }

# Creates a folder and its missing parents, recording each one made.
make_folder() {
  local missing=() d="$1"
  while [ ! -d "$d" ]; do missing=("$d" "${missing[@]}"); d="$(dirname "$d")"; done
  for d in "${missing[@]}"; do
    mkdir "$d"
    folders_made+=("$d")
  done
}

if [ "$uninstall" = 1 ]; then
  if [ ! -f "$manifest" ]; then
    echo "install: nothing to uninstall (no manifest at $manifest)"
    exit 0
  fi
  folders=()
  while IFS=$'\t' read -r kind path sum; do
    case "$kind" in
      bundle)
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
  # folders the install made go too, deepest first, when nothing else is in them
  for d in "${folders[@]}"; do
    [ -d "$d" ] && rmdir -- "$d" 2>/dev/null && echo "removed $d" || true
  done
  exit 0
fi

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
  cmake --build "$build" --parallel "$(nproc)" --target QuarnOrvel_VST3 runa_demo_bank_maker
fi

for needed in "$bundle" "$maker"; do
  if [ ! -e "$needed" ]; then
    echo "install: $needed is missing; build first (bash scripts/build.sh)" >&2
    exit 1
  fi
done

# The banks are rendered once into the build folder; an interrupted render
# leaves nothing behind there.
cache="$build/install-banks"
mkdir -p "$cache"
render() {
  local work
  work="$(mktemp -d "$cache/.render.XXXXXX")"
  if ! "$maker" "$work" "$@"; then
    rm -rf -- "$work"
    echo "install: rendering the banks failed (fluidsynth and fluid-soundfont-gm are needed)" >&2
    exit 1
  fi
  mv -f "$work"/*.qob "$cache/"
  rm -rf -- "$work"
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
  for stem in "${only[@]}"; do
    if [ ! -f "$cache/$stem.qob" ]; then
      echo "rendering the demonstration bank $stem (once)"
      render --only "$stem"
    fi
    banks+=("$cache/$stem.qob")
  done
fi

folders_made=()
make_folder "$models"
[ -f "$manifest" ] || : >"$manifest"
for d in "${folders_made[@]}"; do record folder "$d"; done

folders_made=()
make_folder "$prefix"
for d in "${folders_made[@]}"; do record folder "$d"; done

target="$prefix/QuarnOrvel.vst3"
if [ -d "$target" ] && diff -rq "$bundle" "$target" >/dev/null 2>&1; then
  echo "up to date: $target"
else
  [ -e "$target" ] && echo "replacing $target"
  staging="$(mktemp -d "$prefix/.QuarnOrvel.vst3.XXXXXX")"
  cp -a "$bundle/." "$staging/"
  rm -rf -- "$target"
  mv "$staging" "$target"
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
  cp "$bank" "$dest.part"
  mv "$dest.part" "$dest"
  record bank "$dest" "$(sha256sum <"$dest" | cut -d' ' -f1)"
  installed=$((installed + 1))
done

echo "installed $installed of ${#banks[@]} model banks into $models"
