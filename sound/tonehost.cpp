#include "tonehost.h"

#include <QtGlobal>
#include <dlfcn.h>

namespace {

// File name of the module, found as the dynamic linker finds libraries: the program's run path
// names the folder it is installed (or built) in.
constexpr const char* kModule = ZARVEL_TONE_OUTPUT_MODULE;

// The module's factory, loaded once per process; null if it cannot be.
ToneOutputFactory loadFactory() {
    static const ToneOutputFactory factory = []() -> ToneOutputFactory {
        // RTLD_NOW binds all of it here, on the audio thread, rather than symbol by symbol at the
        // first stream. The module stays loaded for the rest of the run.
        void* module = dlopen(kModule, RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            qWarning("TonePlayer: cannot load the audio module (%s); tones stay silent", dlerror());
            return nullptr;
        }
        auto* make = reinterpret_cast<ToneOutputFactory>(dlsym(module, ToneOutput::kFactory));
        if (!make)
            qWarning("TonePlayer: %s has no %s; tones stay silent", kModule,
                     ToneOutput::kFactory);
        return make;
    }();
    return factory;
}

} // namespace

ToneHost::ToneHost(std::chrono::microseconds fade, std::chrono::microseconds sinkLatency,
                   std::chrono::microseconds leadIn)
    : m_fade(fade), m_sinkLatency(sinkLatency), m_leadIn(leadIn) {}

ToneHost::~ToneHost() {
    delete m_output.exchange(nullptr);
}

ToneOutput* ToneHost::output() {
    if (!m_triedOutput) {
        m_triedOutput = true;
        if (const ToneOutputFactory make = loadFactory())
            m_output = make(m_fade, m_sinkLatency, m_leadIn);
    }
    return m_output.load();
}

int ToneHost::underruns() const {
    const ToneOutput* output = m_output.load();
    return output ? output->underruns() : 0;
}

int ToneHost::stalls() const {
    const ToneOutput* output = m_output.load();
    return output ? output->stalls() : 0;
}
