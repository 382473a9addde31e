// Sound on the engine's clock: sources with and without a device, mixer groups and their exposed volumes, the audio
// track, the video clock, and what really reaches SDL's disk driver through a group at -20 dB.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/audio_track.h"
#include "engine/audio/video_player.h"
#include "engine/timeline/director.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

constexpr int kRate = 44100;

/// A stereo sine of `amplitude` lasting `seconds`.
Ref<AudioClip> Tone(float seconds, float amplitude = 0.5f) {
  // Each frame is pushed twice, as left and right interleaved. At 441 Hz one period is exactly 100
  // frames, so frame 25 lands on the crest and the peak equals the amplitude.
  std::vector<float> samples;
  int frames = static_cast<int>(seconds * kRate);
  for (int i = 0; i < frames; ++i) {
    float value = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * 441.0f * static_cast<float>(i) / kRate);
    samples.push_back(value);
    samples.push_back(value);
  }
  return AudioClip::FromSamples("tone", samples, 2, kRate);
}

// Builds Master with UI, SFX and SFXLike below it, and CV and BGS below SFX. The groups with an
// empty parameter have no volume of their own to set, so their gain shows what their parents pass
// down. SFXLike is there to catch a path search that matches by prefix.
Ref<AudioMixer> Mixer() {
  auto group = [](const char* name, const char* parameter) {
    Ref<AudioMixerGroup> made = New<AudioMixerGroup>();
    made->name = name;
    made->volumeParameter = parameter;
    return made;
  };
  Ref<AudioMixer> mixer = New<AudioMixer>();
  mixer->master = group("Master", "VolumeMaster");
  Ref<AudioMixerGroup> sfx = group("SFX", "VolumeSFX");
  sfx->children.Add(group("CV", ""));
  sfx->children.Add(group("BGS", ""));
  mixer->master->children.Add(group("UI", "VolumeUI"));
  mixer->master->children.Add(sfx);
  mixer->master->children.Add(group("SFXLike", ""));
  // Only names entered here can be set later, as SetFloat refuses unknown ones. 0 dB is a gain of
  // 1.
  for (const char* name : {"VolumeMaster", "VolumeUI", "VolumeSFX"}) mixer->exposed.Set(name, 0.0f);
  return mixer;
}

class AudioTest : public EngineTest {
 protected:
  // SDL reads this variable when its audio starts, so it is set before a test body touches sound.
  // The dummy driver needs no hardware.
  AudioTest() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(AudioTest, APlayingSourceFollowsTheClock) {
  Ref<AudioSource> source = New<SceneObject>("speaker")->AddComponent<AudioSource>();
  source->clip = Tone(0.25f);
  EXPECT_NEAR(source->clip->Length(), 0.25f, 1e-4);
  source->Play();
  // A frame lasts 0.1 s here, so two of them put the source at 0.2 s.
  Frames(2);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->GetTime(), 0.2f, 1e-4);
  // The third frame reaches 0.3 s, past the clip's 0.25 s, which stops a source that does not
  // loop.
  Frames(1);
  EXPECT_FALSE(source->IsPlaying()) << "the clip ended";
  source->loop = true;
  // Playing after the end starts from 0 again, so three frames give 0.3 s, which wraps at 0.25 s
  // to 0.05 s.
  source->Play();
  Frames(3);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->GetTime(), 0.05f, 1e-4);
  source->Pause();
  Frames(2);
  EXPECT_NEAR(source->GetTime(), 0.05f, 1e-4);
  source->UnPause();
  // A scale of 0 stops scaled time, yet the next frame still adds its 0.1 s to the 0.05 s kept
  // through the pause.
  Time::SetTimeScale(0.0f);
  Frames(1);
  EXPECT_NEAR(source->GetTime(), 0.15f, 1e-4) << "sound runs on unscaled time";
  source->Owner()->SetActive(false);
  EXPECT_FALSE(source->IsPlaying());
}

/// A mono 16-bit wave file of `frames` silent frames at 22050 Hz.
Bytes Wave(uint32_t frames) {
  std::string file;
  // Writes the lowest byte first, as wave files require whatever the machine's own byte order.
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  file += "RIFF";
  // This size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for the data
  // header and the samples at 2 bytes each. 11025 frames give 36 + 22050 = 22086.
  put(36 + frames * 2, 4);
  file += "WAVEfmt ";
  // In order: the chunk's length, PCM, one channel, the rate, bytes per second, bytes per frame
  // and bits per sample. The 44100 is 22050 frames of 2 bytes, so it has to change along with the
  // rate or the sample size.
  put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
  file += "data";
  put(frames * 2, 4);
  file.append(frames * 2, '\0');
  return Bytes::FromString(file);
}

TEST_F(AudioTest, SoundsDecodeToClipsWithTheirLength) {
  Ref<AudioClip> clip = AudioClip::FromSound(New<Sound>(Wave(11025), "wav"));
  // 11025 frames at 22050 Hz last half a second.
  EXPECT_NEAR(clip->Length(), 0.5f, 1e-3);
  EXPECT_THROW(AudioClip::FromSound(New<Sound>(Bytes::FromString("not a sound"), "wav")), FormatError);
  EXPECT_THROW(AudioClip::FromSound(New<Sound>(Bytes::FromString("not a sound"), "ogg")), FormatError);
  EXPECT_THROW(AudioClip::FromSamples("bad", {0.0f}, 0, kRate), ArgumentError);
}

TEST_F(AudioTest, SourcesPlayOnCreationAndWithoutAClipDoNothing) {
  Ref<SceneObject> object = New<SceneObject>("speaker");
  // The object is inactive while the source is added, which leaves time to set the clip.
  // Activating it then starts the sound without a call to Play.
  object->SetActive(false);
  Ref<AudioSource> source = object->AddComponent<AudioSource>();
  source->clip = Tone(1.0f);
  object->SetActive(true);
  EXPECT_TRUE(source->IsPlaying());
  Ref<AudioSource> silent = object->AddComponent<AudioSource>();
  silent->Play();
  EXPECT_FALSE(silent->IsPlaying());
}

TEST_F(AudioTest, GroupsAreFoundByPathAndExposedVolumesScale) {
  Ref<AudioMixer> mixer = Mixer();
  // The group itself comes first, then its children in the order they were added; the indexes used
  // below depend on that.
  List<Ref<AudioMixerGroup>> found = mixer->FindMatchingGroups("Master/SFX");
  ASSERT_EQ(found.Count(), 3) << "the group and those below it, not a sibling sharing its prefix";
  EXPECT_EQ(found[0]->name, "SFX");
  EXPECT_EQ(found[1]->name, "CV");
  EXPECT_EQ(found[2]->name, "BGS");
  EXPECT_EQ(mixer->FindMatchingGroups("Master/Nothing").Count(), 0);
  EXPECT_TRUE(mixer->SetFloat("VolumeSFX", -20.0f));
  EXPECT_FALSE(mixer->SetFloat("VolumeNone", 1.0f));
  float value = 0.0f;
  EXPECT_TRUE(mixer->GetFloat("VolumeSFX", value));
  EXPECT_FLOAT_EQ(value, -20.0f);
  // CV has no volume of its own, so its gain is that of SFX: 10^(-20/20) = 0.1.
  EXPECT_NEAR(mixer->GainOf(found[1]), 0.1f, 1e-6) << "a parent's volume reaches its children";
  mixer->SetFloat("VolumeMaster", -6.0f);
  // Decibels add up along the path and gains multiply: Master's -6 dB is 10^(-6/20), about 0.501,
  // so CV ends near 0.0501.
  EXPECT_NEAR(mixer->GainOf(found[1]), 0.1f * std::pow(10.0f, -0.3f), 1e-6);
  // This level has to give a gain of exactly 0, not merely a very small one, hence the exact
  // comparison.
  mixer->SetFloat("VolumeUI", AudioMixer::kSilence);
  EXPECT_EQ(mixer->GainOf(mixer->FindMatchingGroups("Master/UI")[0]), 0.0f);
  Ref<AudioSource> source = New<SceneObject>("speaker")->AddComponent<AudioSource>();
  source->volume = 0.5f;
  source->outputAudioMixerGroup = found[0];
  // The source's own volume of 0.5 multiplies the gain of its group, giving about 0.025.
  EXPECT_NEAR(source->EffectiveGain(), 0.05f * std::pow(10.0f, -0.3f), 1e-6);
}

TEST_F(AudioTest, TheAudioTrackPlaysItsClipOnTheBoundSource) {
  Ref<AudioSource> source = New<SceneObject>("speaker")->AddComponent<AudioSource>();
  Ref<TimelineAsset> timeline = New<TimelineAsset>();
  Ref<AudioTrack> track = New<AudioTrack>();
  Ref<AudioPlayableAsset> asset = New<AudioPlayableAsset>();
  asset->clip = Tone(1.0f);
  // The start lies between two frames, so the source has to begin part way into the clip, not at
  // its first sample.
  track->AddClip(asset, 0.15, 0.4);
  timeline->tracks.Add(track);
  Ref<Director> director = New<SceneObject>("director")->AddComponent<Director>();
  director->SetBinding(track, source);
  director->Play(timeline);
  // The director's first frame stands at time 0, so two frames only reach 0.1 s, before the clip's
  // start.
  Frames(2);
  EXPECT_FALSE(source->IsPlaying());
  Frames(1);  // 0.2: the clip starts 0.05 s in
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->GetTime(), 0.05f, 1e-4);
  Frames(4);  // 0.6: past the clip's end
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, AVideoIsAClockWithStartedAndErrorEvents) {
  Ref<VideoPlayer> player = New<SceneObject>("screen")->AddComponent<VideoPlayer>();  // no address: an error
  std::vector<std::string> heard;
  player->started.Add([&](Ref<VideoPlayer>) { heard.push_back("started"); });
  player->errorReceived.Add([&](Ref<VideoPlayer>, std::string message) { heard.push_back(message); });
  player->Play();
  // Without an address the failed start is reported through errorReceived, and nothing is thrown.
  EXPECT_FALSE(player->IsPlaying());
  player->url = "movies/intro.mp4";
  player->Play();
  Frames(3);
  EXPECT_NEAR(player->GetTime(), 0.3, 1e-6);
  // One entry for each call to Play: the first gives only the error, the second only the started
  // event.
  EXPECT_EQ(heard, (std::vector<std::string>{"The video player has no address to play", "started"}));
  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
}

TEST(AudioDevice, ADriverThatFindsNoDeviceGivesWayToTheSilentOne) {
  // The disk driver starts, but cannot open its device where its file cannot be made.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/orrin-no-such-folder/sound.raw", 1);
  // Decoding a compressed sound needs an open device, so its error says whether there is one.
  try {
    AudioClip::FromSound(New<Sound>(Bytes::FromString("not a sound"), "ogg"));
    FAIL() << "not a sound decoded";
  } catch (const FormatError& error) {
    // A FormatError comes either way, so only its text tells a decoder that rejected the bytes
    // from a missing device.
    EXPECT_EQ(std::string(error.what()).find("without a sound device"), std::string::npos) << error.what();
  }
}

TEST(AudioDevice, AToneThroughAGroupAtMinusTwentyDecibelsComesOutAtATenth) {
  // The process id keeps runs at the same time from writing to one file.
  std::string file =
      (std::filesystem::temp_directory_path() / ("orrin-disk-audio-" + std::to_string(getpid()))).string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  Ref<AudioMixer> mixer = Mixer();
  mixer->SetFloat("VolumeSFX", -20.0f);
  Ref<AudioSource> source = New<SceneObject>("speaker")->AddComponent<AudioSource>();
  source->clip = Tone(0.3f, 0.5f);
  source->outputAudioMixerGroup = mixer->FindMatchingGroups("Master/SFX")[0];
  source->Play();
  // Has to stop the test here, because asking for the size of a missing file below would throw.
  ASSERT_TRUE(std::filesystem::exists(file)) << "the disk driver opened";
  // The driver writes at the device's pace; wait until the tone and some silence after it are in the file.
  constexpr uintmax_t kEnough = static_cast<uintmax_t>(0.6 * kRate) * 4;
  // The file needs 0.6 s of 44100 frames at 4 bytes each, two 16-bit channels, or 105840 bytes:
  // twice the length of the tone. The deadline keeps a stalled driver from hanging the test.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::file_size(file) < kEnough && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(file, std::ios::binary);
  // Starts out as zeros, so a file that stayed short cannot add false peaks.
  std::vector<int16_t> samples(kEnough / 2);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(kEnough));
  int peak = 0;
  // Widened to int before taking the absolute value, since 32768 does not fit in 16 bits.
  for (int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  std::filesystem::remove(file);
  // Half amplitude at a tenth is about 1638 of 32767, and the 2 % allowed is about 33 steps.
  const double expected = 0.5 * 32767 * 0.1;
  EXPECT_NEAR(peak, expected, expected * 0.02);
}

}  // namespace
}  // namespace Engine::Testing
