// The sound service over SDL2_mixer. The device runs at one fixed format, which SDL converts to whatever the
// hardware takes, so clips are decoded once to it and a source can start anywhere inside one.

#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/log.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
// One frame is 2 channels of 2 bytes, so 4 bytes. Byte offsets into a clip must be multiples of
// this, or left and right would swap or samples would split.
constexpr int kBytesPerFrame = kChannels * static_cast<int>(sizeof(int16_t));
constexpr int kBufferFrames = 1024;
constexpr int kMixChannels = 32;

/// The open device, if any; its channel gains are read on SDL's audio thread.
struct Device {
  bool tried = false;
  bool open = false;
  // The engine writes these while SDL's audio thread reads them, hence the atomics.
  std::array<std::atomic<float>, kMixChannels> gains{};
};

Device& TheDevice() {
  static Device device;
  return device;
}

/// Scales one channel's samples by its gain: how mixer groups really change the output.
void ApplyGain(int channel, void* stream, int length, void*) {
  // Relaxed order is enough: the gain is a lone value, and no other memory is read on the strength
  // of it.
  float gain = TheDevice().gains[static_cast<size_t>(channel)].load(std::memory_order_relaxed);
  auto* samples = static_cast<int16_t*>(stream);
  for (int i = 0; i < length / static_cast<int>(sizeof(int16_t)); ++i) {
    // A group above 0 decibels gives a gain over 1, so the product can leave the 16-bit range:
    // 30000 at gain 2 is 60000 and is held at 32767 instead of wrapping to a negative sample.
    float scaled = std::clamp(static_cast<float>(samples[i]) * gain, -32768.0f, 32767.0f);
    samples[i] = static_cast<int16_t>(std::lround(scaled));
  }
}

/// The SDL audio driver that needs no hardware.
constexpr const char* kSilentDriver = "dummy";

/// Restarts SDL's audio on the silent driver; false when even that does not start.
bool StartSilentDriver() {
  // SDL picks its driver when the audio subsystem starts, so the variable has to be set between
  // the shutdown and the new start. The final 1 overwrites a choice already in the environment.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_setenv("SDL_AUDIODRIVER", kSilentDriver, 1);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// The last argument allows SDL no change of rate, format or channel count. Convert, ApplyGain and
// the offsets in StartDevice all count on exactly these constants.
bool OpenMixer() { return Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) == 0; }

/// Opens the device on first use; false when there is none.
bool OpenDevice() {
  Device& device = TheDevice();
  if (device.tried) return device.open;
  // Set before the attempt, so a failure is remembered too: later calls return false at once
  // instead of probing the drivers and logging again.
  device.tried = true;
  // No driver of the environment's choice works: fall back to one that needs no hardware.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 && !StartSilentDriver()) {
    LogWarning(std::string("No sound device: ") + SDL_GetError());
    return false;
  }
  if (!OpenMixer()) {
    // Copied now, because the retry below can overwrite SDL's error text, and the warning should
    // give the first cause.
    const std::string reason = Mix_GetError();
    // A driver that starts yet finds no device to open (a machine without a sound card) gives way too.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool silent = driver && std::strcmp(driver, kSilentDriver) == 0;
    // The order matters: there is no point in retrying when the silent driver itself failed, and
    // the mixer can only reopen once that driver has started.
    if (silent || !StartSilentDriver() || !OpenMixer()) {
      LogWarning("No sound device: " + reason);
      return false;
    }
  }
  Mix_AllocateChannels(kMixChannels);
  for (int channel = 0; channel < kMixChannels; ++channel) {
    device.gains[static_cast<size_t>(channel)] = 0.0f;
    Mix_Volume(channel, MIX_MAX_VOLUME);
    Mix_RegisterEffect(channel, &ApplyGain, nullptr, nullptr);
  }
  device.open = true;
  return true;
}

/// Converts interleaved samples of any format to the device's.
std::vector<uint8_t> Convert(const uint8_t* data, size_t bytes, SDL_AudioFormat format, int channels, int frequency) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), frequency, AUDIO_S16SYS, kChannels, kFrequency) < 0)
    throw FormatError(std::string("Cannot convert the sound: ") + SDL_GetError());
  // SDL converts in place, so the buffer needs room for the largest intermediate size, which is
  // the input size times `len_mult`.
  std::vector<uint8_t> buffer(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(buffer.data(), data, bytes);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
    throw FormatError(std::string("Cannot convert the sound: ") + SDL_GetError());
  // Cuts the buffer from its working size to what the conversion produced. One second of mono
  // float at 22050 Hz goes in as 88200 bytes and comes out as about 176400.
  buffer.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
  return buffer;
}

// The sources whose clocks move each frame. Play adds a source and Stop removes it; a paused one
// stays listed, and Advance passes over it.
std::vector<Ref<AudioSource>>& Live() {
  static std::vector<Ref<AudioSource>> sources;
  return sources;
}

void AdvanceAll() {
  // Works on a copy, since Advance may reach the end of a clip and call Stop, which erases from
  // the live list during the loop.
  std::vector<Ref<AudioSource>> sources = Live();
  float delta = Time::UnscaledDeltaTime();
  for (const Ref<AudioSource>& source : sources)
    if (source) Runtime::Guard("AudioSource.Advance", source.Get(), [&] { source->Advance(delta); });
}

void Track(AudioSource* source) {
  // The static makes the registration happen once, when the first source is tracked. The identity
  // test below matters because Play can be called on a source already listed, and a double entry
  // would run its clock at twice the speed.
  static const int32_t stage = Runtime::AddStageHandler(FrameStage::Animation, &AdvanceAll);
  (void)stage;
  auto& sources = Live();
  if (std::none_of(sources.begin(), sources.end(), [&](const auto& held) { return held.Get() == source; }))
    sources.push_back(Ref<AudioSource>(source));
}

void Untrack(const AudioSource* source) {
  std::erase_if(Live(), [&](const Ref<AudioSource>& held) { return held.Get() == source; });
}

/// The device's samples of a clip, kept with it.
struct Pcm {
  // Chunks handed to the mixer point straight into this vector, so it must not change or go away
  // while a source is sounding.
  std::vector<uint8_t> bytes;
};

}  // namespace

AudioClip::~AudioClip() { delete static_cast<Pcm*>(chunk_); }

Ref<AudioClip> AudioClip::FromSamples(const std::string& name, const std::vector<float>& samples, int32_t channels,
                                      int32_t frequency) {
  if (channels < 1 || channels > 8)
    throw ArgumentError("a clip takes 1 to 8 channels, not " + std::to_string(channels));
  if (frequency <= 0) throw ArgumentError("a clip's frequency must be positive");
  // Converted before the clip is created, so a format SDL refuses throws without leaving a
  // half-filled clip. The conversion needs no open device.
  auto* pcm = new Pcm{Convert(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * sizeof(float),
                              AUDIO_F32SYS, channels, frequency)};
  Ref<AudioClip> clip = New<AudioClip>();
  clip->SetName(name);
  clip->chunk_ = pcm;
  clip->frequency_ = frequency;
  clip->channels_ = channels;
  // The length comes from the input's own rate, and the whole-number division drops an incomplete
  // last frame: 44101 stereo samples are 22050 frames, which is 1 second at 22050 Hz.
  clip->length_ = static_cast<float>(samples.size() / static_cast<size_t>(channels)) / static_cast<float>(frequency);
  return clip;
}

Ref<AudioClip> AudioClip::FromSound(const Ref<Sound>& sound) {
  if (!sound) throw ArgumentError("the sound is null");
  Bytes bytes = sound->GetBytes();
  // The stream reads this string's memory in place, so the string has to outlive it.
  std::string data = bytes.ToString();
  SDL_RWops* stream = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  if (!stream) throw FormatError("Cannot read the sound " + sound->Name() + ": " + SDL_GetError());
  std::vector<uint8_t> pcm;
  if (sound->Format() == "wav") {
    // Wave files need no device to decode.
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    bool loaded = SDL_LoadWAV_RW(stream, 0, &format, &buffer, &length) != nullptr;
    SDL_RWclose(stream);
    if (!loaded) throw FormatError("Cannot decode the sound " + sound->Name() + ": " + SDL_GetError());
    // SDL allocated the buffer, so it must go back through SDL_FreeWAV even when the conversion
    // throws.
    try {
      pcm = Convert(buffer, length, format.format, format.channels, format.freq);
    } catch (...) {
      SDL_FreeWAV(buffer);
      throw;
    }
    SDL_FreeWAV(buffer);
  } else {
    // The mixer decodes straight to the format of the open device, so this path needs the device
    // first and needs no Convert afterwards.
    if (!OpenDevice()) {
      SDL_RWclose(stream);
      throw FormatError("Cannot decode the sound " + sound->Name() + " without a sound device");
    }
    // The stream is closed here: the decoders do not all close it when they fail.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
    SDL_RWclose(stream);
    if (!chunk) throw FormatError("Cannot decode the sound " + sound->Name() + ": " + Mix_GetError());
    // Copied out so that the clip owns plain bytes and the mixer's chunk can be freed here.
    pcm.assign(chunk->abuf, chunk->abuf + chunk->alen);
    Mix_FreeChunk(chunk);
  }
  Ref<AudioClip> clip = New<AudioClip>();
  clip->SetName(sound->Name());
  // Rate and channel count describe the decoded samples, not the sound file; FromSamples keeps the
  // caller's values instead.
  clip->frequency_ = kFrequency;
  clip->channels_ = kChannels;
  // Must be worked out before the move below empties `pcm`. For example, 176400 bytes are 44100
  // frames, or 1 second.
  clip->length_ = static_cast<float>(pcm.size() / kBytesPerFrame) / static_cast<float>(kFrequency);
  clip->chunk_ = new Pcm{std::move(pcm)};
  return clip;
}

Ref<AudioClip> AudioClip::Of(const Ref<Object>& loaded) {
  if (Ref<AudioClip> clip = Cast<AudioClip>(loaded)) return clip;
  if (Ref<Sound> sound = Cast<Sound>(loaded)) return FromSound(sound);
  return nullptr;
}

List<Ref<AudioMixerGroup>> AudioMixer::FindMatchingGroups(const std::string& path) {
  List<Ref<AudioMixerGroup>> found;
  struct Visit {
    Ref<AudioMixerGroup> group;
    std::string path;
  };
  std::vector<Visit> stack;
  if (master) stack.push_back({master, master->name});
  while (!stack.empty()) {
    Visit visit = std::move(stack.back());
    stack.pop_back();
    // Set on each group the walk reaches, whether it matches or not, so one call with any path is
    // enough for GetMixer to work across the tree.
    visit.group->mixer_ = Ref<AudioMixer>(this);
    // The slash test keeps the match to whole names: "Master/SFX" takes in "Master/SFX/Steps" but
    // not "Master/SFXLoud". The size test comes first so that the index is in range.
    bool below = visit.path.size() > path.size() && visit.path.compare(0, path.size(), path) == 0 &&
                 visit.path[path.size()] == '/';
    if (visit.path == path || below) found.Add(visit.group);
    if (!visit.group->children) continue;
    // Pushed last to first, so the first child is popped first and the result keeps the order of
    // the tree.
    for (int i = visit.group->children.Count() - 1; i >= 0; --i)
      if (Ref<AudioMixerGroup> child = visit.group->children[i])
        stack.push_back({child, visit.path + "/" + child->name});
  }
  return found;
}

bool AudioMixer::SetFloat(const std::string& name, float value) {
  if (!exposed || !exposed.ContainsKey(name)) return false;
  exposed.Set(name, value);
  return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& value) const {
  const float* found = exposed ? exposed.TryGet(name) : nullptr;
  // An unknown name writes 0 over whatever the caller had in `value`.
  value = found ? *found : 0.0f;
  return found != nullptr;
}

float AudioMixer::DecibelsOf(const AudioMixerGroup& group) const {
  float value = group.volume;
  if (!group.volumeParameter.empty()) GetFloat(group.volumeParameter, value);
  return value;
}

float AudioMixer::GainOf(const Ref<AudioMixerGroup>& group) {
  // The chain from the master down to the group, found by walking the tree (groups hold no parent links).
  std::vector<AudioMixerGroup*> chain;
  // Depth-first search that pushes a group on entry and pops it at a dead end, so on success
  // `chain` holds just the path to the group.
  auto find = [&](auto&& self, AudioMixerGroup& at) -> bool {
    chain.push_back(&at);
    if (&at == group.Get()) return true;
    if (at.children)
      for (const Ref<AudioMixerGroup>& child : at.children)
        if (child && self(self, *child)) return true;
    chain.pop_back();
    return false;
  };
  // A null group, or one outside this tree, changes nothing: the gain is 1.
  if (!group || !master || !find(find, *master)) return 1.0f;
  float gain = 1.0f;
  for (const AudioMixerGroup* link : chain) {
    float decibels = DecibelsOf(*link);
    // Decibels become a factor and the factors multiply: -20 gives 0.1, so two such groups in a
    // chain give 0.01. At or below kSilence the factor is exactly 0 and silences the whole chain.
    gain *= decibels <= kSilence ? 0.0f : std::pow(10.0f, decibels / 20.0f);
  }
  return gain;
}

void AudioSource::Play() {
  if (!clip) return;
  // SetTime may have run with no clip or a longer one, so a fresh start brings the time into this
  // clip. When already playing, the call only restarts the device at the current time.
  if (!playing_) time_ = std::clamp(time_, 0.0f, clip->Length());
  playing_ = true;
  paused_ = false;
  Track(this);
  StartDevice();
}

void AudioSource::Stop() {
  playing_ = paused_ = false;
  time_ = 0.0f;
  StopDevice();
  Untrack(this);
}

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  // `playing_` stays set and the time is kept; that is what tells a pause from a stop and lets
  // UnPause go on from the same place.
  paused_ = true;
  StopDevice();
}

void AudioSource::UnPause() {
  if (!playing_ || !paused_) return;
  paused_ = false;
  StartDevice();
}

void AudioSource::SetTime(float time) {
  time_ = std::max(0.0f, clip ? std::min(time, clip->Length()) : time);
  // A chunk is cut at a fixed start, so a jump while playing needs a new one. A paused source just
  // keeps the new time until UnPause.
  if (IsPlaying()) StartDevice();
}

float AudioSource::EffectiveGain() const {
  float gain = std::clamp(volume, 0.0f, 1.0f);
  // GetMixer is null until FindMatchingGroups has walked the mixer; until then only the source's
  // own volume counts.
  if (outputAudioMixerGroup)
    if (Ref<AudioMixer> mixer = outputAudioMixerGroup->GetMixer()) gain *= mixer->GainOf(outputAudioMixerGroup);
  return gain;
}

void AudioSource::Advance(float seconds) {
  if (!IsPlaying() || !clip) return;
  float length = clip->Length();
  time_ += seconds;
  if (time_ >= length) {
    // The overshoot carries into the next lap: at 2.15 seconds in a 2 second clip the time becomes
    // 0.15. A looping clip of length 0 is stopped instead, which avoids a remainder by zero.
    if (loop && length > 0.0f) {
      time_ = std::fmod(time_, length);
      StartDevice();  // the device plays a lap at a time
    } else {
      Stop();
      return;
    }
  }
  if (channel_ >= 0) TheDevice().gains[static_cast<size_t>(channel_)] = EffectiveGain();
}

void AudioSource::StartDevice() {
  StopDevice();
  // Without a device the method just returns, and the source goes on playing by its clock alone.
  if (!OpenDevice() || !clip || !clip->chunk_) return;
  const auto& bytes = static_cast<Pcm*>(clip->chunk_)->bytes;
  float start = std::clamp(time_, 0.0f, clip->Length());
  // The time is cut to whole frames before the multiplication, so the offset lands on a frame: 1.5
  // seconds is frame 66150, byte 264600.
  size_t offset = std::min(bytes.size(), static_cast<size_t>(start * kFrequency) * kBytesPerFrame);
  if (offset >= bytes.size()) return;
  Mix_Chunk* chunk =
      Mix_QuickLoad_RAW(const_cast<Uint8*>(bytes.data() + offset), static_cast<Uint32>(bytes.size() - offset));
  if (!chunk) return;
  // Takes any free channel and plays the chunk once. With all channels busy the result is
  // negative, and the source runs on unheard.
  int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) {
    Mix_FreeChunk(chunk);
    return;
  }
  channel_ = channel;
  // The chunk only points into the clip's bytes. This reference keeps them alive even if `clip` is
  // replaced while the device still reads them.
  sounding_ = clip;
  TheDevice().gains[static_cast<size_t>(channel)] = EffectiveGain();
  chunks_.push_back(chunk);
}

void AudioSource::StopDevice() {
  // A finished channel may already have been given to another source. It is halted only if it
  // still holds this source's chunk, or the other sound would be cut off.
  if (channel_ >= 0 && !chunks_.empty() && Mix_GetChunk(channel_) == chunks_.back()) Mix_HaltChannel(channel_);
  channel_ = -1;
  for (void* chunk : chunks_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
  chunks_.clear();
  // Released last, once no chunk points into the clip's samples.
  sounding_ = nullptr;
}

void AudioSource::OnEnable() {
  if (playOnCreate && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  Stop();
  Untrack(this);
}

}  // namespace Engine
