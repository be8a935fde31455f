/*
 * Renders one event offline, with no game running. Prepare checks the request, creates a core at
 * the requested rate, loads the banks, resolves parameter names and starts the instance; the
 * Render template then pulls short chunks from the core and hands each to a sink. RenderAudition's
 * sink appends to a vector, RunAudition's writes a WAV file. Render relies on Prepare having
 * succeeded, because it pairs ids with the request's params by index. Failures return 1 for the
 * event, 2 for a parameter, 3 for the duration and 4 for the output file.
 */
#include "platform/audio/audition.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_core.h"
#include "platform/audio/wav.h"
#include "platform/log/log.h"

namespace wf {

namespace {

struct Prepared {
  std::shared_ptr<AudioCore> core;
  EventInstance instance;
  std::vector<ParameterId> ids;  // per request param; null for the instance volume
};

int Prepare(const AuditionRequest& req, Prepared& p) {
  // Written as a negated comparison so that NaN is rejected too.
  if (!(req.seconds > 0.0f) || req.seconds > 3600.0f) {
    log::Error("[Audition] --seconds must be more than 0 and at most 3600 (got {0})", req.seconds);
    return 3;
  }
  p.core = AudioCore::Create(req.sampleRate);
  p.core->LoadBanksFrom(req.contentDir + "/audio");
  EventDescription desc;
  if (p.core->GetEvent(req.eventPath, desc) != AudioResult::Ok) {
    log::Error("[Audition] Event not found: {0}", req.eventPath);
    return 1;
  }
  for (const auto& param : req.params) {
    ParameterId id;
    if (desc.GetParameterIdByName(param.name, id) != AudioResult::Ok) {
      // Reached only when the event has no parameter of this name. The null id keeps ids aligned
      // with req.params and marks the entry as instance volume.
      if (param.name == "Volume") {
        p.ids.push_back(ParameterId{});
        continue;
      }
      std::string names;
      for (int i = 0; i < desc.ParameterCount(); ++i) names += (i ? ", " : "") + desc.Parameter(i)->name;
      log::Error("[Audition] {0} has no parameter \"{1}\" (it has: {2})", req.eventPath, param.name,
                 names.empty() ? "none" : names);
      return 2;
    }
    if (!std::isfinite(param.from) || !std::isfinite(param.to)) {
      log::Error("[Audition] Parameter \"{0}\" needs finite values", param.name);
      return 2;
    }
    p.ids.push_back(id);
  }
  desc.CreateInstance(p.instance);
  // Starting values go in before Start, because a one-shot takes its strength from the volume it
  // begins with.
  for (size_t i = 0; i < req.params.size(); ++i) {
    if (p.ids[i].IsNull())
      p.instance.SetVolume(req.params[i].from);
    else
      p.instance.SetParameterByID(p.ids[i], req.params[i].from);
  }
  p.instance.Start();
  return 0;
}

/// Renders the whole request, handing each chunk to `sink`.
template <class Sink>
void Render(const AuditionRequest& req, Prepared& p, Sink&& sink) {
  const int rate = p.core->SampleRate();
  const int64_t total = static_cast<int64_t>(std::llround(static_cast<double>(req.seconds) * rate));
  const int chunk = rate / 100;  // parameters follow the sweep every 10 ms
  std::vector<float> buf(2 * chunk);
  for (int64_t done = 0; done < total;) {
    const float t = static_cast<float>(done) / static_cast<float>(total);
    for (size_t i = 0; i < req.params.size(); ++i) {
      const auto& prm = req.params[i];
      if (!p.ids[i].IsNull()) p.instance.SetParameterByID(p.ids[i], prm.from + (prm.to - prm.from) * t);
    }
    // The last chunk may be short: 720 frames at 48 kHz go out as 480 and then 240.
    const int n = static_cast<int>(std::min<int64_t>(chunk, total - done));
    p.core->Render(buf.data(), n);
    sink(buf.data(), n);
    done += n;
  }
}

}  // namespace

int RenderAudition(const AuditionRequest& req, std::vector<float>& stereo) {
  Prepared p;
  if (const int r = Prepare(req, p)) return r;
  // Cleared only after Prepare succeeds, so a rejected request leaves the caller's samples alone.
  stereo.clear();
  Render(req, p, [&](const float* s, int n) { stereo.insert(stereo.end(), s, s + 2 * n); });
  return 0;
}

int RunAudition(const AuditionRequest& req) {
  if (req.outPath.empty()) {
    log::Error("[Audition] No output file (--audio-out FILE.wav)");
    return 4;
  }
  Prepared p;
  if (const int r = Prepare(req, p)) return r;
  WavWriter writer;
  if (!writer.Open(req.outPath, p.core->SampleRate(), 2)) {
    log::Error("[Audition] Cannot write {0}", req.outPath);
    return 4;
  }
  Render(req, p, [&](const float* s, int n) { writer.Write(s, n); });
  writer.Close();
  log::Info("[Audition] {0}: {1} s written to {2}", req.eventPath, req.seconds, req.outPath);
  return 0;
}

}  // namespace wf
