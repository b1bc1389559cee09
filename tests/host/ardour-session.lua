-- ardour-session.lua — the Ardour side of VeskNimbo's real-host test, run by Ardour's headless
-- Lua host (ardour7-lua, dummy audio backend) from ardour-host-test.sh.
--
--   create SESSION_DIR NAME MODULE RATE NOTES PARAMS WAV_DIR
--     new session; checks that Ardour lists the module's class as the VeskNimbo instrument; adds a
--     MIDI track with it and one MIDI region holding NOTES; sets PARAMS by title; exports
--     WAV_DIR/before.wav; saves.
--   reload SESSION_DIR NAME PARAMS WAV_DIR
--     loads the saved session in a new process; checks the instrument, the notes and every PARAMS
--     value; exports WAV_DIR/after.wav; saves the reloaded state as snapshot "reloaded".
--
-- NOTES  "key:velocity:start_beat:length_beats,..." at 120 BPM
-- PARAMS "Title=value,..." values as Ardour shows them (plain)
-- Lines beginning "RESULT " are for the calling script; a failed check raises an error, so
-- ardour7-lua exits non-zero.

local mode = arg[1]

local function fail(msg)
	print("FAIL " .. msg)
	error(msg, 0)
end

local function split(s, sep)
	local out = {}
	for field in string.gmatch(s or "", "[^" .. sep .. "]+") do out[#out + 1] = field end
	return out
end

local function parse_params(text)
	local out = {}
	for _, item in ipairs(split(text, ",")) do
		local k, v = string.match(item, "^%s*(.-)%s*=%s*([-+%d.eE]+)%s*$")
		if not k or k == "" or not tonumber(v) then fail("bad parameter '" .. item .. "' (want Title=value)") end
		out[#out + 1] = { key = k, value = tonumber(v) }
	end
	return out
end

-- Finds each parameter by the title the plug-in reports; titles must be unique.
local function resolve_params(proc, params)
	local plug = proc:to_insert():plugin(0)
	for _, p in ipairs(params) do
		for j = 0, plug:parameter_count() - 1 do
			if plug:parameter_is_input(j) and plug:parameter_label(j) == p.key then
				if p.index then fail("two parameters are titled '" .. p.key .. "'") end
				p.index = j
			end
		end
		if not p.index then fail("no parameter titled '" .. p.key .. "'") end
	end
end

local function parse_notes(text)
	local out = {}
	for _, item in ipairs(split(text, ",")) do
		local f = split(item, ":")
		local k, v, s, l = tonumber(f[1]), tonumber(f[2]), tonumber(f[3]), tonumber(f[4])
		if #f ~= 4 or not (k and v and s and l) then fail("bad note '" .. item .. "' (want key:velocity:start:length)") end
		out[#out + 1] = { key = k, vel = v, start = s, len = l }
	end
	if #out == 0 then fail("no notes given") end
	return out
end

local TICKS = 1920 -- Temporal::ticks_per_beat

local function beats(b)
	local whole = math.floor(b)
	return Temporal.Beats(whole, math.floor((b - whole) * TICKS + 0.5))
end

local function print_params(proc)
	local plug = proc:to_insert():plugin(0)
	for j = 0, plug:parameter_count() - 1 do
		if plug:parameter_is_input(j) then
			local _, _, pd = ARDOUR.LuaAPI.plugin_automation(proc, j)
			print(string.format("RESULT param %d '%s' value=%.9g range=[%g, %g] default=%g", j, plug:parameter_label(j),
				ARDOUR.LuaAPI.get_processor_param(proc, j, true), pd.lower, pd.upper, pd.normal))
		end
	end
end

local function check_params(proc, params)
	for _, p in ipairs(params) do
		local got = ARDOUR.LuaAPI.get_processor_param(proc, p.index, true)
		local ok = math.abs(got - p.value) <= 1e-5 * math.max(1, math.abs(p.value))
		print(string.format("RESULT param-check '%s' wanted=%.9g got=%.9g %s", p.key, p.value, got, ok and "OK" or "MISMATCH"))
		if not ok then fail("parameter '" .. p.key .. "' does not hold the value set") end
	end
end

local function count_notes(region)
	local n = 0
	for note in ARDOUR.LuaAPI.note_list(region:to_midiregion():model()):iter() do
		print(string.format("RESULT note key=%d velocity=%d", note:note(), note:velocity()))
		n = n + 1
	end
	return n
end

local function instrument_of(track)
	local proc = track:the_instrument()
	if proc:isnil() or proc:to_insert():isnil() then fail("the track has no instrument") end
	return proc
end

-- WAV, 32-bit float, session rate, no dither, no normalising: the preset the script installs.
local function export_wav(dir, name)
	local e = Session:simple_export()
	if not e:set_preset("6d1c2b3a-5e4f-4a7b-9c8d-0e1f2a3b4c5d") then fail("export preset missing") end
	e:set_folder(dir)
	e:set_name(name)
	if not e:check_outputs() then fail("export: no master outputs") end
	if not e:run_export() then fail("export failed") end
	-- run_export returns while the engine still tears the export down on its own thread; the
	-- export object must outlive that and then go at a known moment, not whenever Lua's garbage
	-- collector reaches it (Ardour 7.3 crashes when it goes during the teardown).
	sleep(2)
	e = nil
	collectgarbage("collect")
	print("RESULT exported " .. name)
end

-- Every session object lives in these functions' locals, so none is left for Lua's garbage
-- collector to destroy after close_session (a use-after-free in Ardour 7.3).
local function create()
	local dir, name, module, rate = arg[2], arg[3], arg[4], tonumber(arg[5])
	local notes, params, wav_dir = parse_notes(arg[6]), parse_params(arg[7]), arg[8]
	if not create_session(dir, name, rate) then fail("cannot create a session in " .. dir) end

	local pinfo = nil
	for p in ARDOUR.LuaAPI.list_plugins():iter() do
		if p.type == ARDOUR.PluginType.VST3 and p.path == module then
			if pinfo then fail("more than one class in " .. module) end
			pinfo = p
		end
	end
	if not pinfo then fail("Ardour lists no VST3 plug-in from " .. module) end
	print(string.format("RESULT plugin name='%s' maker='%s' category='%s' instrument=%s midi-in=%d audio-out=%d",
		pinfo.name, pinfo.creator, pinfo.category, tostring(pinfo:is_instrument()),
		pinfo.n_inputs:n_midi(), pinfo.n_outputs:n_audio()))
	if pinfo.name ~= "VeskNimbo" or pinfo.creator ~= "VeskMusic" or not pinfo:is_instrument() then
		fail("Ardour does not list VeskNimbo by VeskMusic as an instrument")
	end

	local tl = Session:new_midi_track(
		ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
		true, pinfo, nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tl:size() ~= 1 then fail("cannot add a MIDI track with the instrument") end
	local track = tl:front()
	local proc = instrument_of(track)

	-- An empty MIDI region comes from bouncing the (empty) track; it then gets the notes.
	local last = 0
	for _, n in ipairs(notes) do last = math.max(last, n.start + n.len) end
	local len = Temporal.TempoMap.read():sample_at_beats(beats(last)) + rate -- one second of release
	local region = track:bounce_range(0, len, ARDOUR.InterThreadInfo(), proc, false, "notes")
	if region:isnil() then fail("cannot make a MIDI region") end
	local pl = track:playlist()
	Session:begin_reversible_command("insert region")
	pl:to_stateful():clear_changes()
	pl:add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
	Session:add_stateful_diff_command(pl:to_statefuldestructible())
	Session:commit_reversible_command(nil)
	local model = region:to_midiregion():model()
	local cmd = model:new_note_diff_command("add notes")
	for _, n in ipairs(notes) do cmd:add(ARDOUR.LuaAPI.new_noteptr(1, beats(n.start), beats(n.len), n.key, n.vel)) end
	model:apply_command(Session, cmd)
	if count_notes(region) ~= #notes then fail("the region does not hold every note") end

	resolve_params(proc, params)
	for _, p in ipairs(params) do
		if not ARDOUR.LuaAPI.set_processor_param(proc, p.index, p.value) then
			fail("Ardour refused '" .. p.key .. "' = " .. p.value)
		end
	end
	sleep(0.5) -- the running engine hands the changes to the plug-in
	print_params(proc)
	check_params(proc, params)
	export_wav(wav_dir, "before")
	if Session:save_state("", false, false, false, false, false) ~= 0 then fail("save failed") end
	print("RESULT saved")
end

local function reload()
	local dir, name, params, wav_dir = arg[2], arg[3], parse_params(arg[4]), arg[5]
	if not load_session(dir, name) then fail("cannot load the session in " .. dir) end
	for u in Session:unknown_processors():iter() do fail("Ardour could not restore " .. u) end
	local track = nil
	for r in Session:get_routes():iter() do
		if not r:to_track():isnil() and r:name() == "Synth" then track = r:to_track() end
	end
	if not track then fail("track 'Synth' missing after the reload") end
	local proc = instrument_of(track)
	print("RESULT instrument '" .. proc:display_name() .. "' restored")
	resolve_params(proc, params)
	print_params(proc)
	check_params(proc, params)
	local nregions = 0
	for r in track:playlist():region_list():iter() do
		nregions = nregions + 1
		count_notes(r)
	end
	if nregions ~= 1 then fail("expected one MIDI region after the reload, found " .. nregions) end
	export_wav(wav_dir, "after")
	if Session:save_state("reloaded", false, false, false, false, false) ~= 0 then fail("saving the reloaded state failed") end
	print("RESULT saved reloaded")
end

if mode == "create" then
	create()
elseif mode == "reload" then
	reload()
else
	fail("usage: ardour7-lua ardour-session.lua create|reload ...")
end
collectgarbage("collect")
collectgarbage("collect")
close_session()
