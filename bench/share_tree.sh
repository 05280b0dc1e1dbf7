# Sourced by the benchmarks: writes a share data file without the program's own code, so a
# benchmark needs nothing but lintarod.

# One string in the file's 16-bit form (titles and paths under 255 code units).
data_string() {
  local utf16
  utf16=$(printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')
  printf '\xff\xfe\xff'
  printf "\\x$(printf '%02x' $((${#utf16} / 4)))"
  [ -z "$utf16" ] || printf "$(printf '%s' "$utf16" | sed 's/\(..\)/\\x\1/g')"
}
int32() { printf "\\x$(printf '%02x' "$1")\\x00\\x00\\x00"; }

# write_one_folder_tree FILE TITLE FOLDER: Home (virtual) with one child, the real folder.
write_one_folder_tree() {
  {
    data_string "Home"; int32 1; data_string ""; int32 1; int32 0; int32 1
    data_string "$2"; int32 0; data_string "$3"; int32 1; int32 0; int32 0
  } >"$1"
}
