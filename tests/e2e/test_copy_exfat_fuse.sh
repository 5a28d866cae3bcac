#!/usr/bin/env bash
# "Copier / Déplacer" with "Inclure les sidecars XMP" onto an exFAT drive
# mounted through FUSE (as where the kernel has no exFAT driver), whose file
# system renames without replacing only by rename(2) over a name already
# claimed: it has neither the kernel's no-replace rename nor hard links.
# IMG_1.jpg and its IMG_1.xmp land beside the user's own IMG_1.jpg, which
# stays, IMG_2.jpg lands as it is, each byte for byte, and nothing else is
# left on the drive.
source "$(dirname "$0")/lib.sh"

skip() { echo "SKIP: $*" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root: a loop device and a FUSE mount need root"
[ -c /dev/fuse ] || skip "no /dev/fuse on this machine"
for tool in losetup mount.exfat-fuse mkfs.exfat; do
  command -v "$tool" >/dev/null || skip "no $tool here (packages exfat-fuse, exfatprogs, mount)"
done
losetup -f >/dev/null 2>&1 || skip "no free loop device"

vt_init "$@"

DRIVE="$VT_TMP/drive"
IMAGE="$VT_TMP/exfat.img"
LOOP=""
# Unmounted and detached before the harness removes its folder, on every way out.
drive_cleanup() {
  if mountpoint -q "$DRIVE" 2>/dev/null; then umount "$DRIVE" 2>/dev/null || umount -l "$DRIVE"; fi
  if [ -n "$LOOP" ]; then losetup -d "$LOOP"; fi
  vt_cleanup
}
trap drive_cleanup EXIT

mkdir -p "$DRIVE"
truncate -s 64M "$IMAGE"
mkfs.exfat "$IMAGE" >/dev/null || { echo "mkfs.exfat failed" >&2; exit 1; }
LOOP=$(losetup -f --show "$IMAGE") || skip "losetup could not attach the image"
mount.exfat-fuse "$LOOP" "$DRIVE" >"$VT_TMP/mount.log" 2>&1 || skip "mount.exfat-fuse failed: $(cat "$VT_TMP/mount.log")"
vt_assert_eq "$(findmnt -n -o FSTYPE --target "$DRIVE")" fuseblk "a FUSE mount"

TOP_Y=22
COPY_X=1089  # the top bar's "Copier / Déplacer" icon
SRC="$VT_TMP/shoot"
mkdir -p "$SRC"
convert -size 600x400 gradient:gray20-gray80 "$SRC/IMG_1.jpg"
convert -size 600x400 gradient:red-blue "$SRC/IMG_2.jpg"
cat >"$SRC/IMG_1.xmp" <<'XMP'
<?xml version="1.0" encoding="UTF-8"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="IMG_1.jpg" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmp:Rating="4"/>
 </rdf:RDF>
</x:xmpmeta>
XMP
convert -size 300x200 xc:green "$DRIVE/IMG_1.jpg"  # the user's own photo of that name
sha() { sha256sum <"$1" | cut -d' ' -f1; }
users=$(sha "$DRIVE/IMG_1.jpg")
photo1=$(sha "$SRC/IMG_1.jpg")
photo2=$(sha "$SRC/IMG_2.jpg")
# Carried under a free name, the sidecar names its new photo: byte for byte
# but for its rdf:about.
sed 's/rdf:about="IMG_1.jpg"/rdf:about="IMG_1 (1).jpg"/' "$SRC/IMG_1.xmp" >"$VT_TMP/carried.xmp"
vt_assert grep -q 'rdf:about="IMG_1 (1).jpg"' "$VT_TMP/carried.xmp"
sidecar=$(sha "$VT_TMP/carried.xmp")

vt_start
vt_wait_text '^Grille$'
vt_open_folder "$SRC"
vt_wait_text '^1 / 2$' 20
vt_click $COPY_X $TOP_Y
vt_wait_text '^Copier / Déplacer$'
vt_pick "$DRIVE"
vt_click_text '^Dossier cible…$'
vt_wait_text "^$DRIVE\$"
vt_click_text '^Copier 2 photo\(s\)$'
# The records travel last, once every photo is done; a failed photo shows its error.
copy_ended() { [ -e "$DRIVE/.vantelle.json" ] || vt_has_text 'os error'; }
vt_wait_nudged 20 copy_ended || vt_fail "the copy never ended"
vt_screenshot copied.png >/dev/null
vt_assert_eq "$(vt_text_lines 'not permitted|os error' | wc -l)" 0 "no error shown"
vt_stop
vt_assert_eq "$VT_STATUS" 0 "exit status"

vt_assert_eq "$(sha "$DRIVE/IMG_1.jpg")" "$users" "the user's IMG_1.jpg untouched"
vt_assert_eq "$(sha "$DRIVE/IMG_1 (1).jpg")" "$photo1" "IMG_1.jpg under a free name"
vt_assert_eq "$(sha "$DRIVE/IMG_1 (1).xmp")" "$sidecar" "its sidecar beside it"
vt_assert_eq "$(sha "$DRIVE/IMG_2.jpg")" "$photo2" "IMG_2.jpg"
vt_assert_eq "$(jq -r '.entries["IMG_1 (1).jpg"].stars' "$DRIVE/.vantelle.json")" 4 "its record under its new name"
# No partial copy, no placeholder, no FUSE leftover of a replaced open file.
vt_assert_eq "$(cd "$DRIVE" && ls -A | LC_ALL=C sort | tr '\n' '|')" \
  ".vantelle.json|IMG_1 (1).jpg|IMG_1 (1).xmp|IMG_1.jpg|IMG_2.jpg|" "the drive holds these files only"
vt_finish
