#!/usr/bin/env bash
# A RAW and its JPEG share one XMP sidecar and the crop and develop settings
# it holds: IMG_0004.JPG rated 2, then IMG_0004.CR2 cropped 1:1 and its
# "Exposition" raised. Right away and after closing and opening the folder
# again, both twins show the square crop and the raised exposure, and
# IMG_0004.xmp holds the crop, the exposure and the JPEG's rating.
source "$(dirname "$0")/lib.sh"
vt_init "$@"
command -v exiftool >/dev/null || { echo "exiftool is needed" >&2; exit 2; }

DIR="$VT_TMP/shoot"
mkdir -p "$DIR"
# 600 × 400 pictures, each in colours of its own: the left 400 columns warm
# (more red than blue), the right 200 cool (more blue than red), so the 1:1
# crop at the left leaves no cool column.
RAW_WARM='160,64,32' JPEG_WARM='128,96,32'
convert -size 400x400 "xc:rgb($RAW_WARM)" -size 200x400 'xc:rgb(32,64,160)' +append "$VT_TMP/raw_preview.png"
vt_raw_with_preview "$DIR/IMG_0004.CR2" "$VT_TMP/raw_preview.png" -Make=Canon -Model="Canon EOS R6"
convert -size 400x400 "xc:rgb($JPEG_WARM)" -size 200x400 'xc:rgb(32,96,128)' +append "$DIR/IMG_0004.JPG"
exiftool -q -overwrite_original -Make=Canon -Model="Canon EOS R6" "$DIR/IMG_0004.JPG"

# The loupe's 820 × 664 view at (260, 84): the whole picture fills its width
# (from y 142.7), the 400 × 400 square its height (x 338-1002). Its middle row
# crosses both parts of the whole picture and the square alone.
# warm_cool SHOT: the number of warm and of cool pixels along that row.
warm_cool() {
  vt_pixel_row "$1" 416 260 1079 | awk -F, '
    $1 > $3 + 60 { w++ } $3 > $1 + 60 { c++ } END { printf "%d %d\n", w, c }'
}
red_of() { cut -d, -f1 <<<"$1"; }
# shows NAME CROP WARM [developed]: the loupe shows NAME, whole or square
# (CROP), its warm part in its own colour WARM ("r,g,b"), or brighter when
# developed. The screenshot is named after the session ($SESSION) and these.
shows() {
  local shot w c red
  vt_has_text "^$1\$" || return 1
  vt_has_text '^Chargement' && return 1
  shot=$(vt_screenshot "session$SESSION-$1-$2${4:+-$4}.png")
  read -r w c < <(warm_cool "$shot")
  case $2 in
    whole) [ "$w" -gt 500 ] && [ "$c" -gt 250 ] || return 1 ;;
    square) [ "$w" -gt 640 ] && [ "$c" -eq 0 ] || return 1 ;;
  esac
  red=$(red_of "$(vt_pixel "$shot" 670 416)")
  if [ "${4:-}" == developed ]; then
    [ "$red" -gt $(($(red_of "$3") + 25)) ]
  else
    [ "$red" -lt $(($(red_of "$3") + 12)) ] && [ "$red" -gt $(($(red_of "$3") - 12)) ]
  fi
}
# xmp TAG...: the values of the TAGs in the shared sidecar, as exiftool reads
# them, each as a plain number ("+1.00" and "1.000000" are 1).
xmp() {
  local tag
  for tag in "$@"; do exiftool -s3 "-XMP-$tag" "$DIR/IMG_0004.xmp" 2>/dev/null; done |
    awk '{ printf "%s%s", sep, ($0 ~ /^[-+.0-9]+$/ ? sprintf("%g", $0) : $0); sep = " " } END { print "" }'
}
# assert_shared_sidecar WHEN: IMG_0004.xmp holds the RAW's crop and exposure
# and the JPEG's rating.
assert_shared_sidecar() {
  vt_assert_eq "$(xmp xmp:Rating)" 2 "$1: the JPEG's rating in IMG_0004.xmp"
  vt_assert_eq "$(xmp crs:HasCrop)" True "$1: a crop in IMG_0004.xmp"
  # The square at the left of the 3:2 picture: 400 of its 600 columns.
  vt_assert_eq "$(xmp crs:CropLeft crs:CropTop crs:CropRight crs:CropBottom)" "0 0 0.666667 1" \
    "$1: the square crop's edges (left, top, right, bottom) in IMG_0004.xmp"
  vt_assert_eq "$(xmp crs:Exposure2012)" 1 "$1: the raised exposure in IMG_0004.xmp"
}

SESSION=1
vt_start VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^2 photos$' 20
vt_wait_no_text '^Miniatures ' 15

# The loupe on the first photo, the CR2; the JPEG after it.
vt_key Return
vt_assert vt_wait_nudged 10 shows IMG_0004.CR2 whole "$RAW_WARM"
vt_key Right
vt_assert vt_wait_nudged 10 shows IMG_0004.JPG whole "$JPEG_WARM"
vt_assert_eq "$(vt_value_on_row Exposition)" "0.00" "the JPEG's Exposition starts at 0"
vt_key 2
vt_assert vt_wait_nudged 5 vt_rated IMG_0004.JPG 2

# Back on the CR2: cropped 1:1, then Exposition to the right end of its track.
vt_key Left
vt_assert vt_wait_nudged 10 shows IMG_0004.CR2 whole "$RAW_WARM"
vt_key r
vt_wait_text '^Libre$'
vt_click_text '^1:1$'
vt_click_text '^OK$'
vt_wait_no_text '^Libre$'
vt_assert vt_wait_nudged 10 shows IMG_0004.CR2 square "$RAW_WARM"
vt_drag_track Exposition 1399 +1.00
vt_assert_eq "$(vt_value_on_row Exposition)" "+1.00" "the CR2's Exposition raised"
vt_assert vt_wait_nudged 10 shows IMG_0004.CR2 square "$RAW_WARM" developed

# The JPEG at once has the pair's crop and develop settings.
vt_key Right
vt_assert vt_wait_nudged 10 shows IMG_0004.JPG square "$JPEG_WARM" developed
vt_assert_eq "$(vt_value_on_row Exposition)" "+1.00" "the JPEG's Exposition at once"

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"
assert_shared_sidecar "at the close"
vt_assert_eq "$(vt_stars IMG_0004.JPG)" 2 "the JPEG's 2 stars in .vantelle.json"
vt_assert_eq "$(vt_stars IMG_0004.CR2)" "" "no stars for the CR2 in .vantelle.json"

# The folder again: both twins cropped and developed.
SESSION=2
vt_start VT_PICK_FOLDER="$DIR"
vt_open_shoot "$DIR" '^2 photos$' 20
vt_wait_no_text '^Miniatures ' 15
vt_key Return
vt_assert vt_wait_nudged 10 shows IMG_0004.CR2 square "$RAW_WARM" developed
vt_assert_eq "$(vt_value_on_row Exposition)" "+1.00" "the CR2's Exposition after reopening"
vt_key Right
vt_assert vt_wait_nudged 10 shows IMG_0004.JPG square "$JPEG_WARM" developed
vt_assert_eq "$(vt_value_on_row Exposition)" "+1.00" "the JPEG's Exposition after reopening"

vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status after reopening"
assert_shared_sidecar "after reopening"
vt_finish
