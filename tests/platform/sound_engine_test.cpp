/*
 * Checks how SoundEngine's per-group volume and mute settings reach an audio mixer. The fixture
 * exposes four mixer parameters at 0, attaches the engine to a scene object and runs one frame,
 * which writes the settings made beforehand. After that, the static setters act on the mixer at
 * once, without a further frame.
 */
#include "platform/sound_engine.h"

#include "engine/scene/scene_object.h"
#include "platform_fixture.h"

namespace Orrin::Platform::Testing {
namespace {

class SoundEngineTest : public PlatformTest {
 protected:
  SoundEngineTest() {
    for (const char* name : {"VolumeMaster", "VolumeUI", "VolumeSFX", "VolumeBGM"}) mixer->exposed.Set(name, 0.0f);
  }
  void StartEngine() {
    Ref<SoundEngine> engine = New<Engine::SceneObject>("sound")->AddComponent<SoundEngine>();
    engine->mixer = mixer;
    Frames(1);
  }
  float Written(const char* name) {
    float value = 0;
    EXPECT_TRUE(mixer->GetFloat(name, value));
    return value;
  }
  Ref<Engine::AudioMixer> mixer = New<Engine::AudioMixer>();
};

TEST_F(SoundEngineTest, VolumesAreStoredAsGivenAndWrittenClamped) {
  SoundEngine::SetMute(ChannelGroup::UI, true);  // before any engine: kept for it
  StartEngine();
  EXPECT_EQ(Written("VolumeUI"), -80);
  SoundEngine::SetVolume(ChannelGroup::SFX, 30);
  EXPECT_EQ(Written("VolumeSFX"), 20);
  EXPECT_EQ(SoundEngine::GetVolume(ChannelGroup::SFX), 30);
  SoundEngine::SetMute(ChannelGroup::SFX, true);
  EXPECT_EQ(Written("VolumeSFX"), -80);
  EXPECT_NE(Logged(LogType::Log).find("Set VolumeSFX to -80dB"), std::string::npos);
  SoundEngine::SetMute(ChannelGroup::SFX, false);
  EXPECT_EQ(Written("VolumeSFX"), 30) << "unmuting writes the stored volume unclamped";
  // Out-of-range groups are answered with defaults, volume 1 and not muted, rather than with an
  // error.
  EXPECT_EQ(SoundEngine::GetVolume(static_cast<ChannelGroup>(7)), 1);
  EXPECT_FALSE(SoundEngine::GetMute(static_cast<ChannelGroup>(-1)));
}

}  // namespace
}  // namespace Orrin::Platform::Testing
