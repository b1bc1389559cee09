#!/bin/bash
# ardour-host-test.sh — VeskNimbo in a real VST 3 host: Ardour 7, headless (no display, no audio
# hardware). Nothing of the user's Ardour set-up is read or changed: HOME, configuration, cache and
# VST 3 folder are private to one run.
#
#   ardour-host-test.sh BUNDLE.vst3 WAV_COMPARE [KEEP_DIR]
#
#  1. Ardour's scanner indexes the bundle: one class, VeskNimbo by VeskMusic, "Instrument|Synth",
#     version 3.0.0, no audio input, two outputs, one MIDI input.
#  2. A new session lists it as an instrument, plays notes (slide and accent velocities) through
#     it, sets every parameter by title, exports a render and saves.
#  3. A new Ardour process reloads the session, finds every value and the notes again, exports a
#     second render and saves the reloaded state.
#  4. The plug-in state Ardour saved, before and after the reload, holds the seven values and the
#     bypass flag; the two renders have the same level envelope (WAV_COMPARE).
# Exit 0 when all holds, 77 when Ardour is not installed (the test is then skipped), 1 otherwise.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 BUNDLE.vst3 WAV_COMPARE [KEEP_DIR]" >&2; exit 2; }
bundle=${1%/} compare=$2 keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

die() { echo "FAIL $*"; exit 1; }

lua_host=$(command -v ardour7-lua || true)
scanner=$(dpkg -L ardour 2>/dev/null | grep '/ardour-vst3-scanner$' | head -n1 || true)
if [ -z "$lua_host" ] || [ ! -x "$scanner" ]; then
	echo "SKIP Ardour 7 is not installed (scripts/install-deps.sh --test installs it)"
	exit 77
fi
[ -d "$bundle" ] || die "no bundle at $bundle"
[ -x "$compare" ] || die "no render comparison program at $compare"

if [ -n "$keep" ]; then
	rm -rf "$keep"; mkdir -p "$keep"; work=$(cd "$keep" && pwd)
else
	work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fi
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export VST3_PATH="$work/vst3"
mkdir -p "$HOME" "$VST3_PATH" "$work/wav" "$XDG_CONFIG_HOME/ardour7/export"

# The values set in Ardour (plain values as Ardour shows them) and the values the plug-in must
# then hold. "Waveform" is a two-valued parameter, which Ardour shows as a switch: on = square (2).
params="Tune=1.5,Waveform=1,Cutoff=0.2,Resonance=1.8,EnvMod=0.5,Decay=2.2,Accent=0.2"
expected_state="1.5 2 0.2 1.8 0.5 2.2 0.2"
# key:velocity:start_beat:length_beats at 120 BPM: a plain note, an accent, a slide into the next
# note (velocity 5, overlapping), an accented slide (127), a soft note.
notes="36:90:0:1,48:110:1:0.5,43:5:1.75:0.75,46:90:2.25:0.5,55:127:3:0.5,51:60:3.5:1"

name=$(basename "$bundle")
cp -R "$bundle" "$VST3_PATH/"
module="$VST3_PATH/$name/Contents/$(uname -m)-linux/${name%.vst3}.so"
[ -f "$module" ] || die "the bundle lacks Contents/$(uname -m)-linux/${name%.vst3}.so"
# Ardour trusts its scan cache only while the module is strictly older than it (whole seconds).
touch -d "@$(( $(date +%s) - 120 ))" "$module"

# Export preset: WAV, 32-bit float, session rate, no dither, no normalising.
cat > "$XDG_CONFIG_HOME/ardour7/export/vesk-float.format" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="vesk float" id="2b7e1c90-4d3a-4f6b-8a5c-1e2d3c4b5a69" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence><Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start><End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End></Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat > "$XDG_CONFIG_HOME/ardour7/export/vesk-float.preset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6d1c2b3a-5e4f-4a7b-9c8d-0e1f2a3b4c5d" name="vesk float">
  <ExportFormat id="2b7e1c90-4d3a-4f6b-8a5c-1e2d3c4b5a69"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF

# Ardour's routine chatter is left out of the logs shown.
show_log() {
	grep -v -E 'Butler drops pool trash|direct dispatch of call slot|encoder is not available|Falling back to Reasonable Synth' "$1" \
		| sed 's/^/  /' || true
}

echo "== 1. scan"
LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
	timeout 120 "$scanner" -f -v "$VST3_PATH/$name" > "$work/scan.log" 2>&1 || true
cache=$(sed -n 's/^\[Info\]: Saved VST3 plugin cache to //p' "$work/scan.log" | tail -n1)
if [ -z "$cache" ] || [ ! -f "$cache" ]; then
	show_log "$work/scan.log"
	die "Ardour's scanner wrote no cache entry for $name"
fi
classes=$(grep -c '<VST3Info ' "$cache" || true)
[ "$classes" = 1 ] || die "the scanner found $classes classes, not one"
info=$(grep -o '<VST3Info [^>]*>' "$cache")
echo "RESULT scanned ${info#<VST3Info }"
for attr in 'uid="F2AEE70D00DE4F4E5665734B4E6D3478"' 'name="VeskNimbo"' 'vendor="VeskMusic"' \
		'category="Instrument|Synth"' 'version="3.0.0"' 'sdk-version="VST 3.7.4"' \
		'n_inputs="0"' 'n_outputs="2"' 'n_midi_inputs="1"' 'n_midi_outputs="0"'; do
	case $info in *"$attr"*) ;; *) die "the scanner's record lacks $attr" ;; esac
done

# Runs one Ardour step. Debian's Ardour 7.3, driven headless, sometimes dies by a signal in its own
# code (export teardown, MIDI file saving, track creation; also with its own LV2 synth); such a
# step is run again from a clean session copy, at most five times in all. A failed check (exit
# status 1) is never retried.
run_lua() { # log-name args...
	local name=$1; shift
	local log="$work/$name.log" rc=0 attempt
	for attempt in 1 2 3 4 5; do
		rc=0
		( cd "$work" && timeout 300 stdbuf -oL -eL "$lua_host" "$here/ardour-session.lua" "$@" ) > "$log" 2>&1 || rc=$?
		show_log "$log"
		if [ "$rc" -lt 128 ] || [ "$rc" = 124 ]; then return $rc; fi
		cp "$log" "$work/$name.crash$attempt.log"
		echo "NOTE Ardour died by signal $((rc - 128)) in step '$name' (attempt $attempt; log: $name.crash$attempt.log)"
		# A dying Ardour may leave the session half written: start again from a clean copy.
		rm -rf "$work/session"
		[ "$name" = create ] || cp -R "$work/saved-session" "$work/session"
	done
	return $rc
}

echo "== 2. new session: instrument, notes, parameters, render, save"
run_lua create create "$work/session" vesk "$module" 48000 "$notes" "$params" "$work/wav" \
	|| die "the session could not be made (log: create.log)"
cp -R "$work/session" "$work/saved-session"
echo "== 3. reload in a new process, check, render, save"
run_lua reload reload "$work/session" vesk "$params" "$work/wav" \
	|| die "the reloaded session failed its checks (log: reload.log)"

echo "== 4. saved plug-in state and renders"
# Ardour keeps the plug-in's state as a VST 3 preset: "VST3", version, the class id in 32 hex
# digits, the offset of the chunk list (64-bit), then the component state: seven doubles and the
# 32-bit bypass flag.
state_of() { # snapshot file
	local chunk
	chunk=$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$1" | head -n1)
	[ -n "$chunk" ] || die "no plug-in state in $(basename "$1")"
	printf '%s' "$chunk" | base64 -d > "$work/state.bin"
	[ "$(head -c 4 "$work/state.bin")" = "VST3" ] || die "the state in $(basename "$1") is no VST 3 preset"
	echo "$(od -A n -t f8 -j 48 -N 56 -v "$work/state.bin" | tr -s ' \n' ' ') $(od -A n -t d4 -j 104 -N 4 "$work/state.bin" | tr -d ' ')"
}
check_state() { # label values...
	local label=$1; shift
	echo "RESULT state $label: $*"
	awk -v got="$*" -v want="$expected_state 0" 'BEGIN {
		n = split(got, g, " "); m = split(want, w, " ")
		if (n != m) exit 1
		for (i = 1; i <= n; i++) { d = g[i] - w[i]; if (d < 0) d = -d; if (d > 1e-5 * (w[i] < 0 ? -w[i] : (w[i] > 1 ? w[i] : 1))) exit 1 }
	}' || die "the $label state is not the values set ($expected_state, bypass 0)"
}
check_state saved "$(state_of "$work/saved-session/vesk.ardour")"
check_state reloaded "$(state_of "$work/session/reloaded.ardour")"

"$compare" "$work/wav/before.wav" "$work/wav/after.wav" 1.5 -60 | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || die "the renders before and after the reload differ"
echo "PASS VeskNimbo in Ardour: scanned, listed as an instrument, played, set, saved, reloaded, same sound"
