#pragma once
// Converts compressed audio (mu-law unless another format tag is set) into 16-bit PCM through the
// Audio Compression Manager: the first codec driver that lists the tag, its first format of that
// tag and its first PCM format.

#include "media/msacm.h"

#include <vector>

class CACMWrapper {
public:
    CACMWrapper() = default;
    ~CACMWrapper();
    CACMWrapper(const CACMWrapper&) = delete;
    CACMWrapper& operator=(const CACMWrapper&) = delete;

    void setFormatTag(WORD tag) { m_formatTag = tag; }
    // Finds and opens the driver and picks the two formats; false when no driver has the tag.
    BOOL open(BOOL direct);
    // Converts into output, which must hold length x sizeRatio() bytes; returns the bytes
    // produced, 0 on any failure. The stream opens on first use.
    DWORD convert(const BYTE* input, BYTE* output, DWORD length);
    void close();

    // Output bytes per input byte, rounded down (2 for mu-law to 16-bit PCM).
    DWORD sizeRatio() const { return static_cast<DWORD>(m_sizeRatio); }
    const WAVEFORMATEX* pcmFormat() const {
        return m_pcm.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(m_pcm.data());
    }

private:
    static BOOL findDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD support);

    WORD m_formatTag = WAVE_FORMAT_MULAW;
    BOOL m_direct = FALSE;
    float m_sizeRatio = 0;
    std::vector<BYTE> m_pcm;        // the PCM format, as large as the driver's largest format
    std::vector<BYTE> m_compressed; // the compressed format
    HACMDRIVER m_driver = nullptr;
    HACMDRIVERID m_driverId = nullptr;
    HACMSTREAM m_stream = nullptr;
    // Scratch of the driver search.
    WORD m_wantedTag = 0;
    bool m_found = false;
};
