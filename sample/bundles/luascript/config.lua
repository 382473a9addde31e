-- Where the sample's game server listens, and whether the sample plays itself (it does without a display). Both
-- come from the package's game configuration, which the packing step writes for each run: the downloaded scripts
-- stay the same whatever ports the servers took, so a start from a filled data folder fetches nothing.
local settings = Host.Orrin.Platform.GameConfig.Instance()
return {
  host = settings:TryGetString("GAME_HOST", "127.0.0.1"),
  port = math.tointeger(tonumber(settings:TryGetString("GAME_PORT", nil))),
  autoplay = settings:TryGetBool("AUTOPLAY", false),
}
