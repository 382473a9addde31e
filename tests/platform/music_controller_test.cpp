// Music and UI sounds from real sound bundles: wave files written by Python, packed, loaded through the asset loader
// and played on sources routed through the sound engine's mixer.

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/canvas/selectable.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "platform/music_controller.h"
#include "platform/sound_engine.h"
#include "platform/ui_sound.h"
#include "resources/asset_bundle_manager.h"
#include "resources/loaded_asset_bundle.h"
#include "script/script_fixture.h"

namespace Orrin::Platform {
namespace {

using Script::Testing::Shell;

// One sound bundle per name: a mono wave file of that many seconds.
constexpr const char* kSounds = R"(
import json, struct, sys, wave
from pathlib import Path
source = Path(sys.argv[1])
for bundle, seconds in json.loads(sys.argv[2]).items():
    folder = source / "bundles" / bundle
    folder.mkdir(parents=True)
    (folder / "bundle.json").write_text("{}")
    with wave.open(str(folder / "clip.wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(8000)
        out.writeframes(struct.pack("<h", 1000) * int(8000 * seconds))
)";

class MusicControllerTest : public Script::Testing::PackedTest {
 protected:
  void SetUp() override {
    WriteAllText(Path("sounds.py"), kSounds);
    Shell("/usr/bin/python3 " + Path("sounds.py") + " " + Path("source") +
          R"( '{"art/sound/bgm/1001.mp3": 2, "art/sound/bgm/1002.mp3": 3, "art/sound/bgm/2001.ogg": 1,)"
          R"( "art/sound/ui/300001.mp3": 0.5, "art/sound/ui/7.mp3": 0.25, "art/sound/hero/9.mp3": 1}' 2>&1)");
    ASSERT_TRUE(FileExists(Path("source/bundles/art/sound/bgm/1001.mp3/clip.wav")));
    Pack({{"init", "started = true"}});
    Boot();
    ASSERT_TRUE(Started());

    Ref<Engine::AudioMixer> mixer = New<Engine::AudioMixer>();
    mixer->master = Group("Master");
    Ref<Engine::AudioMixerGroup> sfx = Group("SFX");
    sfx->children.Add(Group("CV"));
    sfx->children.Add(Group("BGS"));
    mixer->master->children.Add(Group("UI"));
    mixer->master->children.Add(Group("BGM"));
    mixer->master->children.Add(sfx);
    Ref<Engine::SceneObject> sound = New<Engine::SceneObject>("sound");
    sound->SetActive(false);
    sound->AddComponent<SoundEngine>()->mixer = mixer;
    sound->SetActive(true);
    controller = sound->AddComponent<MusicController>();
    Frames(1);
  }
  static Ref<Engine::AudioMixerGroup> Group(const std::string& name) {
    Ref<Engine::AudioMixerGroup> group = New<Engine::AudioMixerGroup>();
    group->name = name;
    return group;
  }
  /// The references the bundle manager counts for a bundle; 0 when it is not loaded.
  static int32_t Refs(const std::string& bundle) {
    Ref<Base::LoadedAssetBundle> state = Base::AssetBundleManager::GetLoadState(bundle);
    return state ? state->m_ReferencedCount : 0;
  }
  /// Runs frames until the source holds a clip of that many seconds.
  bool ClipArrives(const Ref<Engine::AudioSource>& source, float seconds) {
    return FramesUntil([&] { return source->clip && std::abs(source->clip->Length() - seconds) < 0.01f; });
  }

  Ref<MusicController> controller;
};

TEST_F(MusicControllerTest, MusicStartsAtOnceWhenIdleAndFadesOverToTheNextPiece) {
  const std::string first = "art/sound/bgm/1001.mp3", second = "art/sound/bgm/1002.mp3";
  std::vector<float> lengths;
  MusicController::SetBackgroundMusic(1001, true, true, [&](float seconds) { lengths.push_back(seconds); });
  ASSERT_TRUE(ClipArrives(MusicController::AS, 2.0f));
  EXPECT_EQ(MusicController::AS->outputAudioMixerGroup->name, "BGM");
  EXPECT_TRUE(MusicController::AS->IsPlaying() && MusicController::AS->loop);
  EXPECT_EQ(MusicController::musicState, eMusicState::isBeginning);
  // The fade-in starts from silence and is critically damped: it reaches 0.99 within a few smoothing times.
  int frames = 0;
  while (MusicController::musicState == eMusicState::isBeginning && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(MusicController::musicState, eMusicState::isPlaying);
  EXPECT_EQ(MusicController::AS->volume, 1.0f);
  EXPECT_GT(frames, 1);

  // While it plays, the next piece waits for the fade-out; its length is told when it goes on.
  MusicController::SetBackgroundMusic(1002, true, true, [&](float seconds) { lengths.push_back(seconds); });
  ASSERT_TRUE(FramesUntil([] { return MusicController::musicState == eMusicState::isStopping; }));
  EXPECT_EQ(MusicController::PlayingID, 1001);
  float quietest = 1.0f;
  ASSERT_TRUE(FramesUntil([&] {
    quietest = std::min(quietest, MusicController::AS->volume);
    return MusicController::PlayingID == 1002;
  }));
  EXPECT_LE(quietest, MusicController::kFadedOut);
  EXPECT_EQ(lengths, (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(Refs(first), 0) << "the faded-out piece's bundle goes back";
  EXPECT_GT(Refs(second), 0);

  // The piece that is on already keeps its bundle when asked for again.
  MusicController::PlayMusic(1002, MusicController::AS->clip);
  EXPECT_GT(Refs(second), 0);
  Engine::EngineObject::DestroyNow(controller->Owner());
  EXPECT_EQ(Refs(second), 0);
  EXPECT_EQ(MusicController::PlayingID, 0);
}

// At 30 frames a second each fade takes 20 frames: the critically damped step with a smoothing time of 0.2 s,
// (1 + 10t)e^(-10t), first falls to 0.01 there.
TEST_F(MusicControllerTest, FadesTakeTwentyFramesAtThirtyAFrameSecond) {
  constexpr double kFrame = 1.0 / 30;
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrame));
  auto framesIn = [this](eMusicState state) {
    int frames = 0;
    while (MusicController::musicState == state && frames < 200) {
      Frames(1);
      ++frames;
    }
    return frames;
  };
  std::vector<float> lengths;
  auto told = [&](float seconds) { lengths.push_back(seconds); };
  MusicController::SetBackgroundMusic(1001, true, true, told);
  ASSERT_TRUE(ClipArrives(MusicController::AS, 2.0f));
  framesIn(eMusicState::isBeginning);
  ASSERT_EQ(MusicController::AS->volume, 1.0f);

  // The fade-out may begin in the frame the next piece arrives: counted from its first quieter frame to the frame
  // that puts the next piece on.
  MusicController::SetBackgroundMusic(1002, true, true, told);
  int fadeOut = 0;
  bool switched = false;
  ASSERT_TRUE(FramesUntil([&] {
    if (!switched) {
      switched = MusicController::PlayingID == 1002;
      if (controller->tempVolume < 1.0f || switched) ++fadeOut;
    }
    return switched;
  }));
  EXPECT_EQ(fadeOut, 20);
  EXPECT_EQ(Refs("art/sound/bgm/1001.mp3"), 0);
  EXPECT_EQ(lengths, (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(framesIn(eMusicState::isBeginning), 20);
  EXPECT_EQ(MusicController::AS->volume, 1.0f);
}

// A group's gain is 10^(dB/20), so -20 dB on the effects leaves a tenth of their amplitude and none of the UI's.
TEST_F(MusicControllerTest, EffectVolumeScalesEffectsAlone) {
  Ref<Engine::AudioMixer> mixer = MusicController::mixer;
  ASSERT_TRUE(mixer);
  for (const auto& [path, parameter] : {std::pair{"Master/SFX", "VolumeSFX"}, std::pair{"Master/UI", "VolumeUI"}}) {
    mixer->FindMatchingGroups(path)[0]->volumeParameter = parameter;
    mixer->exposed.Set(parameter, 0.0f);
  }
  SoundEngine::SetVolume(ChannelGroup::SFX, -20);
  MusicController::PlayFxAudio(7, true, false);
  ASSERT_TRUE(ClipArrives(MusicController::uiFxAudio, 0.25f));
  MusicController::SetUISound(300001);
  ASSERT_TRUE(ClipArrives(MusicController::uiAudio, 0.5f));
  EXPECT_NEAR(MusicController::uiFxAudio->EffectiveGain(), 0.1f, 0.01f);
  EXPECT_FLOAT_EQ(MusicController::uiAudio->EffectiveGain(), 1.0f);
}

TEST_F(MusicControllerTest, UiSoundsAmbienceAndVoicesKeepOneBundleEach) {
  MusicController::SetUISound(7);
  ASSERT_TRUE(ClipArrives(MusicController::uiAudio, 0.25f));
  EXPECT_EQ(MusicController::recordeUIID, 7);
  const int32_t held = Refs("art/sound/ui/7.mp3");
  MusicController::SetUISound(7);  // played again without a load
  EXPECT_TRUE(MusicController::uiAudio->IsPlaying());
  Frames(4);
  EXPECT_EQ(Refs("art/sound/ui/7.mp3"), held);

  MusicController::PlayBGSAudio(2001);
  ASSERT_TRUE(ClipArrives(MusicController::BGS, 1.0f));
  EXPECT_TRUE(MusicController::BGS->loop);
  EXPECT_EQ(MusicController::BGS->outputAudioMixerGroup->name, "BGS");
  MusicController::PlayBGSAudio(0);
  MusicController::PlayBGSAudio(2001);
  Frames(4);
  EXPECT_EQ(Refs("art/sound/bgm/2001.ogg"), 1) << "0 and the current ambience load nothing";
  MusicController::StopBGSAudio();
  EXPECT_EQ(Refs("art/sound/bgm/2001.ogg"), 0);
  EXPECT_FALSE(MusicController::BGS->IsPlaying());

  MusicController::PlayHeroAudio(9);
  ASSERT_TRUE(ClipArrives(MusicController::heroAudio, 1.0f));
  EXPECT_EQ(MusicController::heroAudio->outputAudioMixerGroup->name, "CV");
  MusicController::StopHeroAudio();
  EXPECT_EQ(MusicController::recordeHEROID, 0);
  EXPECT_EQ(Refs("art/sound/hero/9.mp3"), 0);

  // An element that names no sound plays the default one; a toggle that is on keeps it quiet.
  Ref<Engine::SceneObject> element = New<Engine::SceneObject>("button");
  element->SetActive(false);
  Ref<UISound> sound = element->AddComponent<UISound>();
  sound->soundID = 0;
  Ref<Engine::Toggle> toggle = element->AddComponent<Engine::Toggle>();
  element->SetActive(true);
  EXPECT_EQ(sound->soundID, UISound::kDefaultSound);
  toggle->SetIsOnWithoutNotify(true);
  sound->OnPointerUp(nullptr);
  Frames(4);
  EXPECT_EQ(MusicController::recordeUIID, 7);
  toggle->SetIsOnWithoutNotify(false);
  sound->OnPointerUp(nullptr);
  ASSERT_TRUE(ClipArrives(MusicController::uiAudio, 0.5f));
  EXPECT_EQ(MusicController::recordeUIID, UISound::kDefaultSound);
  EXPECT_EQ(Refs("art/sound/ui/7.mp3"), held - 1);
}

}  // namespace
}  // namespace Orrin::Platform
