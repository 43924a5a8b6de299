#include "tonehost.h"

#include <QtGlobal>

#include <cstddef>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// File name of the module, found in the folders the program's run path names: where it is
// installed (or built).
constexpr const char* kModule = ZARVEL_TONE_OUTPUT_MODULE;

// The folders the dynamic linker searches for a library the program itself needs, in its order:
// the program's run path, $ORIGIN expanded, then the system's. A plain dlopen(kModule) would
// search those of the object that calls it, which is not the program when a sanitizer's runtime
// stands in for dlopen.
std::vector<std::string> programLibraryPath() {
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return {};
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFO, info) != 0)
        return {};
    std::vector<std::string> folders;
    for (unsigned i = 0; i < info->dls_cnt; ++i)
        folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

void* loadModule(std::string* whyNot) {
    for (const std::string& folder : programLibraryPath()) {
        const std::string path = folder + '/' + kModule;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // RTLD_NOW binds all of it here, on the audio thread, rather than symbol by symbol at
        // the first stream.
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        *whyNot = dlerror();
        return nullptr;
    }
    *whyNot = std::string(kModule) + " is in none of the program's library folders";
    return nullptr;
}

// The module's factory, loaded once per process; null if it cannot be. The module stays loaded
// for the rest of the run.
ToneOutputFactory loadFactory() {
    static const ToneOutputFactory factory = []() -> ToneOutputFactory {
        std::string whyNot;
        void* module = loadModule(&whyNot);
        if (!module) {
            qWarning("TonePlayer: cannot load the audio module (%s); tones stay silent",
                     whyNot.c_str());
            return nullptr;
        }
        auto* make = reinterpret_cast<ToneOutputFactory>(dlsym(module, ToneOutput::kFactory));
        if (!make)
            qWarning("TonePlayer: %s has no %s; tones stay silent", kModule, ToneOutput::kFactory);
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
