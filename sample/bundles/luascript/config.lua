-- Where the sample's game server listens; the packing step writes the port in.
return {
  host = "127.0.0.1",
  port = @GAME_PORT@,
  -- Without a display the sample plays itself through.
  autoplay = @AUTOPLAY@,
}
