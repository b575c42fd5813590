#!/usr/bin/env bash
# Makes the seed corpora of the fuzz harnesses in <dir>/<harness>/ (nothing of it is committed):
# the shipped profiles, small INI texts, and real encoder console text captured now.
# Each seed starts with one byte the harness uses to choose what it does with the rest.
# Usage: scripts/fuzz_seeds.sh <dir>
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: scripts/fuzz_seeds.sh <dir>}
rm -rf "$out"
mkdir -p "$out/fuzz_inifile" "$out/fuzz_profile" "$out/fuzz_console" "$out/fuzz_probereply" "$out/fuzz_tasklist" \
  "$out/fuzz_startrequest" "$out/fuzz_inputlist"

# seed <harness> <name> <selector byte> <file>: the selector, then the file's bytes.
seed() {
  { printf '%s' "$3"; cat "$4"; } > "$out/$1/$2"
}

n=0
for f in data/Profiles/*.cvp; do
  n=$((n + 1))
  seed fuzz_inifile "profile$n" A "$f"
  seed fuzz_profile "profile$n" B "$f"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '[Main]\r\nOutput Path=/home/v/out/\r\nProfile=2\r\nSyn Mode=0\r\nAuto Open Dir=1\r\n[Default]\r\nOverwrite=0\r\n' > "$tmp/prefs"
printf '[Main]\nType=avi\nPara=2\n0=A\n1=B\n[A]\nSort=1\nCaption=x,y,\nValue=1,2,\nIndex=1\ncmd=-a\n[B]\nList=0\nCaption=9\ncmd=-b' > "$tmp/lf"
printf '[Main]\r\n11=x\r\n1=y\r\nPara=3\r\n[P]Index=1\r\nA=a[b\r\nB=2\r\n' > "$tmp/quirks"
printf '[A]\r\nx=Gr\xf6\xdfe\r\n[B]\r\ny=1\r\n' > "$tmp/latin1"
printf '[Main]\r\nPara=2147483647\r\n0=P\r\n[P]\r\nSort=2\r\nCaption=a,\r\n' > "$tmp/hugecount"
printf '[Main]\r\nType=mkv\r\nPara=1\r\n0=P\r\n[P]\r\nCaption=a\0b,\r\n[Q]\r\nx=1\r\n' > "$tmp/nul"
for f in prefs lf quirks latin1 hugecount nul; do
  seed fuzz_inifile "$f" C "$tmp/$f"
  seed fuzz_profile "$f" D "$tmp/$f"
done

# Real console text: a conversion with its progress records, and the report on a source file.
ffmpeg=${REELWRIGHT_FFMPEG:-ffmpeg}
clip="$tmp/clip.mp4"
"$ffmpeg" -hide_banner -y -f lavfi -i testsrc=duration=1:size=96x64:rate=10 -f lavfi \
  -i sine=duration=1 -c:v mpeg4 -c:a aac "$clip" > "$tmp/convert" 2>&1
"$ffmpeg" -y -i "$clip" -f null - > "$tmp/progress" 2>&1
"$ffmpeg" -i "$clip" > "$tmp/probe" 2>&1 || true # no output file: the report on the source only
seed fuzz_console convert E "$tmp/convert"
seed fuzz_console progress F "$tmp/progress"
seed fuzz_console probe G "$tmp/probe"
# The probe cut is looked for after the path, which the harness takes from the first record.
{ printf '\x09'; printf 'a.mp4\n'; sed "s|$clip|a.mp4|g" "$tmp/probe"; } > "$out/fuzz_console/probe-path"
printf 'Hframe=  10 fps=0.0 q=2.0 size=       1kB time=00:00:00.40 bitrate=  20.0kbits/s speed=4x\rframe=  20 time=N/A\r\n' \
  > "$out/fuzz_console/records"

# Replies of the prober (hex fields, "-" for an empty one) and a saved task list.
printf 'R 2f762f612e6d7034 30303a30303a30332e3030 20333230783234302028534152203a3129 - 763a2d3a683236343a20733a623a6476645f7375627469746c653a646575' > "$out/fuzz_probereply/reply"
printf 'R - - - 696e76616c6964 -' > "$out/fuzz_probereply/empty-path"
# Facts of a later build: HDR levels, channels, an undecodable track, a file without frames.
printf 'R 2f762f612e6d7034 - - - 763a2d3a686576633a3a7472633d736d707465323038342c7072693d6274323032302c6d61743d6274323032306e632c626974733d31302c6d643d31333235302f33343530302f373530302f333030302f33343030302f31363030302f31353633352f31363435302f31303030303030302f35302c636c6c3d313030302f3430302c646f76693d3820613a2d3a656163333a656e673a63683d3620613a753a6e6f6e653a756e643a63683d32' > "$out/fuzz_probereply/hdr"
printf 'R 2f762f612e6d7034 - - - 763a2d3a683236343a756e643a6672616d65733d3020613a2d3a6161633a756e643a63683d312c6672616d65733d30' > "$out/fuzz_probereply/no-frames"
printf 'R 2f762f0a0aff.mp4 zz - - -' > "$out/fuzz_probereply/bad-hex"
# Replies to the check of a finished output: whole, and cut short on a full disk.
printf 'R 2f6f2f2e612e7061727469616c2d6b326d39783071612e6d7034 30303a30303a30322e3936 - - 763a2d3a683236343a20613a2d3a6161633a' > "$out/fuzz_probereply/check"
printf 'R 2f6f2f2e612e7061727469616c2d6b326d39783071612e6d7034 30303a30303a30312e3230 - 72656164696e672073746f70706564206265666f72652074686520656e643a20456e64206f662066696c65 763a2d3a683236343a756e64' > "$out/fuzz_probereply/check-cut-short"
printf '{\n"format": "reelwright task list",\n"version": 1,\n"tasks": [\n{"InputFile": "/v/a.avi", "LengthText": "00:00:10.00", "SizeText": " 320x240", "StatusText": "Converting", "NewFileName": "a", "OutputExt": ".mp4", "StartTimeText": "00:00:00.0", "EndTimeText": "00:00:10.00", "ClipLengthText": "00:00:10.00", "ClipStartText": "00:00:00.0", "ClipEndText": "00:00:10.00", "StatusTip": "why\\nit failed", "Subfolder": "Season 1/"},\n{"InputFile": "/v/b\\u00e9.avi", "StatusText": "Complete"}\n]\n}\n' > "$out/fuzz_tasklist/list"
printf '{"format":"reelwright task list","version":2,"tasks":[]}' > "$out/fuzz_tasklist/newer"

# Requests a later start hands to the open window.
printf '{"format":"reelwright start","version":1,"args":["b.avi","sub dir/","line\\nbreak.mkv","caf\\u00e9.mov"],"workingDir":"/home/u","activationToken":"t1"}\n' > "$out/fuzz_startrequest/request"
printf '{"format":"reelwright start","version":1,"args":[],"workingDir":"/"}\n' > "$out/fuzz_startrequest/bare"

# A list of inputs a start hands over.
printf '/v/a.avi\r\nsub dir/b.mkv\n\nrelative/caf\xc3\xa9.mov\n\xff\xfe.avi' > "$out/fuzz_inputlist/list"
