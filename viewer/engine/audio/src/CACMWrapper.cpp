/*
 * Turns blocks of compressed audio into PCM with an ACM driver that open picks and convert then
 * uses. open walks the drivers until one lists the wanted tag, opens that one to keep, copies a
 * compressed and a PCM format from it and derives the size ratio from their byte rates. convert
 * opens the stream when it is first needed, and the stream then lasts until close. The enumeration
 * callbacks get their state through the instance value.
 */
#include "audio/CACMWrapper.h"

#include <algorithm>
#include <cstring>

namespace {

// What one format enumeration looks for, and where it puts the first match.
struct format_search {
    WORD tag;
    std::vector<BYTE>* into;
    bool found = false;
};

BOOL CALLBACK first_of_tag(HACMDRIVERID, LPACMFORMATDETAILS details, DWORD_PTR instance, DWORD) {
    auto* s = reinterpret_cast<format_search*>(instance);
    // TRUE asks for the next format and FALSE ends the enumeration, so the first match is the one
    // kept.
    if (details->pwfx->wFormatTag != s->tag)
        return TRUE;
    if (s->into != nullptr)
        std::memcpy(s->into->data(), details->pwfx, std::min<std::size_t>(details->cbwfx, s->into->size()));
    s->found = true;
    return FALSE;
}

DWORD largest_format(HACMDRIVER driver) {
    DWORD size = 0;
    if (acmMetrics(reinterpret_cast<HACMOBJ>(driver), ACM_METRIC_MAX_SIZE_FORMAT, &size) != MMSYSERR_NOERROR)
        size = 0;
    // The floor keeps a buffer of this size usable as a WAVEFORMATEX even when the driver's metric
    // can't be read.
    return std::max<DWORD>(size, sizeof(WAVEFORMATEX));
}

// Runs one enumeration of the driver's formats, all of them or those of one tag.
bool enumerate(HACMDRIVER driver, format_search& search, DWORD flags) {
    std::vector<BYTE> scratch(largest_format(driver));
    auto* f = reinterpret_cast<WAVEFORMATEX*>(scratch.data());
    // ACM filters by this tag when flags holds ACM_FORMATENUMF_WFORMATTAG; with flags 0 the
    // driver's formats are listed unfiltered and first_of_tag does the picking.
    f->wFormatTag = search.tag;
    ACMFORMATDETAILS details{};
    details.cbStruct = sizeof details;
    details.pwfx = f;
    details.cbwfx = static_cast<DWORD>(scratch.size());
    if (acmFormatEnum(driver, &details, first_of_tag, reinterpret_cast<DWORD_PTR>(&search), flags) !=
        MMSYSERR_NOERROR)
        return false;
    // The call also succeeds when nothing matched, so the callback's flag decides.
    return search.found;
}

} // namespace

CACMWrapper::~CACMWrapper() {
    close();
}

BOOL CALLBACK CACMWrapper::findDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD) {
    auto* self = reinterpret_cast<CACMWrapper*>(instance);
    HACMDRIVER driver = nullptr;
    if (acmDriverOpen(&driver, id, 0) != MMSYSERR_NOERROR)
        return FALSE; // a driver that cannot be opened ends the search
    format_search search{self->m_wantedTag, nullptr};
    const bool lists = enumerate(driver, search, 0);
    // The driver was opened just for this look; open opens it again from the saved id.
    acmDriverClose(driver, 0);
    if (!lists)
        return TRUE;
    self->m_driverId = id;
    self->m_found = true;
    return FALSE;
}

BOOL CACMWrapper::open(BOOL direct) {
    close();
    m_direct = direct;
    m_wantedTag = m_formatTag;
    m_found = false;
    acmDriverEnum(&CACMWrapper::findDriver, reinterpret_cast<DWORD_PTR>(this), 0);
    if (!m_found)
        return FALSE;
    if (acmDriverOpen(&m_driver, m_driverId, 0) != MMSYSERR_NOERROR) {
        m_driver = nullptr;
        return FALSE;
    }
    // Both modes take the driver's first format of the tag and its first PCM format; only the
    // direct mode is used.
    const DWORD size = largest_format(m_driver);
    m_compressed.assign(size, 0);
    m_pcm.assign(size, 0);
    format_search compressed{m_formatTag, &m_compressed};
    format_search pcm{WAVE_FORMAT_PCM, &m_pcm};
    if (!enumerate(m_driver, compressed, ACM_FORMATENUMF_WFORMATTAG) ||
        !enumerate(m_driver, pcm, ACM_FORMATENUMF_WFORMATTAG)) {
        close();
        return FALSE;
    }
    const auto* c = reinterpret_cast<const WAVEFORMATEX*>(m_compressed.data());
    const auto* p = reinterpret_cast<const WAVEFORMATEX*>(m_pcm.data());
    if (c->nAvgBytesPerSec == 0) {
        close();
        return FALSE;
    }
    // Mu-law at 8,000 bytes a second to 16-bit PCM at 16,000 gives 2 x 1.1 = 2.2, which
    // sizeRatio() cuts to 2; the factor keeps a quotient just under a whole number from losing
    // one.
    m_sizeRatio = static_cast<float>(p->nAvgBytesPerSec) / static_cast<float>(c->nAvgBytesPerSec) * 1.1f;
    return TRUE;
}

DWORD CACMWrapper::convert(const BYTE* input, BYTE* output, DWORD length) {
    if (m_driver == nullptr || input == nullptr || output == nullptr || length == 0)
        return 0;
    if (m_stream == nullptr &&
        acmStreamOpen(&m_stream, m_driver, reinterpret_cast<LPWAVEFORMATEX>(m_compressed.data()),
                      reinterpret_cast<LPWAVEFORMATEX>(m_pcm.data()), nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
        m_stream = nullptr;
        return 0;
    }
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = const_cast<BYTE*>(input);
    h.cbSrcLength = length;
    h.pbDst = output;
    // A block of 8,160 mu-law bytes at ratio 2 gets room for 16,320.
    h.cbDstLength = length * sizeRatio();
    if (acmStreamPrepareHeader(m_stream, &h, 0) != MMSYSERR_NOERROR)
        return 0;
    const MMRESULT r = acmStreamConvert(m_stream, &h, 0);
    // Done whatever the conversion returned, because the header is local and tied to the caller's
    // buffers.
    acmStreamUnprepareHeader(m_stream, &h, 0);
    return r == MMSYSERR_NOERROR ? h.cbDstLengthUsed : 0;
}

void CACMWrapper::close() {
    // The stream goes first because it runs on the driver; the cleared handles make a second close
    // do nothing.
    if (m_stream != nullptr) {
        acmStreamClose(m_stream, 0);
        m_stream = nullptr;
    }
    if (m_driver != nullptr) {
        acmDriverClose(m_driver, 0);
        m_driver = nullptr;
    }
    m_sizeRatio = 0;
}
