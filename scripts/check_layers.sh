#!/usr/bin/env bash
# Checks that the library's folders include one another one way only, in
# the order of its layers. A folder of src/ may include its own headers and
# those of the folders before it in this list, never one after it:
#   base      stateless pieces: statuses, bytes, code page 932, paths, time
#             values, the settings file's reading
#   platform  the one OS interface (Env) and its POSIX and Win32 forms
#   frame     the driver binding, the settings loaded, the diagnostic log,
#             the reader checks, the steps of open and close
#   record    the record file container, its basic-info and event records,
#             the record tree and its lock
#   card      card layout, the card reader, the rebuild, folder creation
#   option    option part and masters
#   expand    the decoder, the series and its queries, events
#   import    card and saved-data import into record files
#   init      card initialisation and the image save
#   exports   the aggregate library state and the export adapters
# Over them stand the application core and its front end, which include
# one way too:
#   app       the application core: may include app/, the library's
#             interface (mvra.h), the stateless base it links (base/, the
#             stateless files of platform/, record/record_header.h), the
#             reader driver's header (app/card only), and the layout
#             constants card images and record files are read by
#             (card/layout.h, init/image_save.h, record/record_file.h:
#             header-only, no code of the library is linked); never cli/
#   web       the browser application (mvra serve): its server, API and
#             pages, over app/; may include web/, app/, mvra.h, the base
#             (base/ and the stateless platform/ headers), Boost and
#             nlohmann/json, and no OS header (sockets and signals go
#             through Asio)
#   cli       main, the command table and one file per command, over app/
#             and web/
# and every message on err goes through app/output/say.h (Say and
# SayMore), which takes paths and outside texts only escaped.
#   check_layers.sh [SOURCE_FOLDER]   (default: src/ of this tree; the
#                                      application is checked when
#                                      SOURCE_FOLDER is the tree's src/)
# Includes that follow the order leave no cycle between folders. Lists
# every include of a later folder, every pair of folders that include each
# other, and every folder the list does not place; exits 1 when it finds
# any.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder=${1:-$root/src}
layers=(base platform frame record card option expand import init exports)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

found=""
for d in "$folder"/*/; do
  name=$(basename "$d")
  [[ -n "${rank[$name]+x}" ]] || found+="$name/: a folder the layer order does not place"$'\n'
done

declare -A edge
while read -r f; do
  rel=${f#$folder/}
  from=${rel%%/*}
  [[ -n "${rank[$from]+x}" ]] || continue
  while IFS=: read -r line to; do
    [[ -n "${rank[$to]+x}" && "$to" != "$from" ]] || continue
    edge["$from $to"]=1
    if (( rank[$to] > rank[$from] )); then
      found+="$rel:$line: $from/ includes $to/, a later layer"$'\n'
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][a-z0-9_]+/' "$f" |
           sed -E 's/^([0-9]+):[^"<]*["<]([a-z0-9_]+)\/.*/\1:\2/' || true)
done < <(find "$folder" -name '*.cc' -o -name '*.h' -o -name '*.inc' | sort)

for e in "${!edge[@]}"; do
  read -r a b <<<"$e"
  if [[ -n "${edge["$b $a"]+x}" && "$a" < "$b" ]]; then
    found+="$a/ and $b/ include each other"$'\n'
  fi
done

# The application: what app/ may include, and that no message bypasses Say.
app_checked=""
if [[ "$(cd "$folder" && pwd)" == "$root/src" && -d "$root/app" ]]; then
  app_checked="; app/ keeps to its includes and every message on err goes through Say"
  base_platform="platform/(child_process|edit_lock|file_identity|file_stamp|move_file|new_file|profile|profile_folder|random_bytes|scratch_stream|terminal)\.h"
  app_allowed="^(app/.*|mvra\.h|base/.*|$base_platform|record/record_header\.h|card/layout\.h|init/image_save\.h|record/record_file\.h)$"
  while read -r f; do
    rel=${f#$root/}
    while IFS=: read -r line header; do
      if [[ "$header" == vexio.h && "$rel" == app/card/* ]]; then continue; fi
      [[ "$header" =~ $app_allowed ]] ||
        found+="$rel:$line: app/ includes $header, outside the application's layers"$'\n'
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" |
             sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/' || true)
  done < <(find "$root/app" -name '*.cc' -o -name '*.h' | sort)
  if [[ -d "$root/web" ]]; then
    app_checked+="; web/ keeps to its includes"
    web_allowed="^(web/.*|app/.*|mvra\.h|base/.*|$base_platform|record/record_header\.h)$"
    os_headers="^(windows\.h|winsock2?\.h|ws2tcpip\.h|io\.h|fcntl\.h|unistd\.h|pthread\.h|signal\.h|netinet/.*|arpa/.*|sys/.*)$"
    while read -r f; do
      rel=${f#$root/}
      while IFS=: read -r line header; do
        [[ "$header" =~ $web_allowed ]] ||
          found+="$rel:$line: web/ includes $header, outside the web front end's layers"$'\n'
      done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" |
               sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/' || true)
      while IFS=: read -r line header; do
        [[ "$header" =~ $os_headers ]] &&
          found+="$rel:$line: web/ includes the OS header <$header> (only src/platform/ may)"$'\n'
      done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$f" |
               sed -E 's/^([0-9]+):[^<]*<([^>]+)>.*/\1:\2/' || true)
    done < <(find "$root/web" -name '*.cc' -o -name '*.h' | sort)
  fi
  while read -r f; do
    rel=${f#$root/}
    while IFS=: read -r line rest; do
      found+="$rel:$line: writes to err past Say (app/output/say.h): $rest"$'\n'
    done < <(grep -nE '(fprintf|fputs|fputc|fwrite|putc)[[:space:]]*\([^;]*\bio_?\.err\b' "$f" || true)
  done < <(find "$root/app" "$root/cli" "$root/web" -name '*.cc' -o -name '*.h' 2>/dev/null | grep -vE "app/output/say\.(h|cc)$" | sort)
fi

if [[ -n "$found" ]]; then
  echo "check_layers: includes against the layer order (${layers[*]}, then app, cli):" >&2
  printf '%s' "$found" | sort -u >&2
  exit 1
fi
echo "check_layers: the folders of $folder include one way, in the order ${layers[*]}$app_checked"
