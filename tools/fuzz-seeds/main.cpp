// Writes seed inputs for the fuzz targets from real H.264 access units, through the suite's own
// writers: a record-file set, a search backup, the recorder's RTSP stream and setup.bin.
// Usage: fuzz-seeds OUT_FOLDER UNIT... (units in stream order, the first a key frame).
#include "frame_info.h"
#include "record_set.h"
#include "record_writer.h"
#include "search_backup.h"
#include "sim/media.h"
#include "viewer_settings/setup_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path, std::size_t limit = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

bool write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The recorder's resolution code of a 352 x 240 picture.
BYTE cif_resolution() {
    for (int code = 0; code < 256; ++code) {
        const tirvan::picture_size p = tirvan::picture_of_resolution(code, true);
        if (p.width == 352 && p.height == 240)
            return static_cast<BYTE>(code);
    }
    return 0;
}

struct frame {
    sim::media_frame media;
    _sZRV_FRAME_HEADER header;
};

std::vector<frame> frames_of(const std::vector<std::string>& units) {
    std::vector<frame> frames;
    const BYTE resolution = cif_resolution();
    for (std::size_t i = 0; i < units.size(); ++i) {
        sim::media_frame m;
        m.channel = static_cast<std::uint8_t>(i % 2); // two cameras interleaved
        m.stream_type = 1;
        m.kind = i < 2 ? tirvan::kind_key : tirvan::kind_inter;
        m.count_5ms = static_cast<std::uint8_t>(20 * (i % 10));
        m.resolution = resolution;
        m.rate = 1;
        m.gmt_time = 1700000000u + static_cast<std::uint32_t>(i / 2);
        m.sequence = static_cast<std::uint32_t>(i);
        m.payload = units[i];
        const std::string head = sim::frame_header(m);
        frame f{m, tirvan::read_frame_header(reinterpret_cast<const BYTE*>(head.data()))};
        frames.push_back(f);
    }
    return frames;
}

// The RTSP connection's bytes after PLAY: every frame as interleaved RTP packets.
std::string rtsp_stream(const std::vector<frame>& frames) {
    std::string stream;
    std::uint16_t sequence = 1;
    for (const frame& f : frames)
        stream += sim::packetize(f.media, 1400, sequence);
    return stream;
}

// The backup target's input: header, 16-bit payload length, payload, for every frame.
std::string backup_input(const std::vector<frame>& frames) {
    std::string input;
    for (const frame& f : frames) {
        input.append(reinterpret_cast<const char*>(&f.header), sizeof f.header);
        const std::size_t n = std::min<std::size_t>(f.media.payload.size(), 0xFFFF);
        input.push_back(static_cast<char>(n & 0xFF));
        input.push_back(static_cast<char>(n >> 8));
        input.append(f.media.payload, 0, n);
    }
    return input;
}

// A search backup of the frames; returns the first camera's AVI file.
std::string backup_avi(const std::vector<frame>& frames, const fs::path& work) {
    const fs::path dir = work / "backup";
    fs::create_directories(dir);
    _sZRV_SEARCHBACKUP request{};
    for (int c = 0; c < 2; ++c) {
        _sZRV_BACKUP_CHANNEL& e = request.channel[c];
        e.video_on = 1;
        std::snprintf(e.folder, sizeof e.folder, "%s", dir.c_str());
        std::snprintf(e.file_name, sizeof e.file_name, "ch%d.avi", c);
    }
    {
        dvrBackupWriter writer;
        writer.applyRequest(request);
        for (const frame& f : frames)
            writer.writeFrame(reinterpret_cast<const BYTE*>(f.media.payload.data()), f.media.payload.size(),
                              162, f.header);
        writer.finish();
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".avi")
            return read_file(entry.path());
    return {};
}

// A record-file set of the frames, laid out as the record target reads its input: the master's
// first 96 bytes, its first sixteen index entries, then the first two data files.
std::string record_set_input(const std::vector<frame>& frames, const fs::path& work) {
    using namespace tirvan::recset;
    constexpr std::int64_t data_size = 8192;
    const fs::path dir = work / "set";
    fs::create_directories(dir);
    const std::string master = (dir / "set.dat").string();
    if (create_set(nullptr, master, 1, 0, {data_size, false}) != 0)
        return {};
    {
        record_writer writer;
        if (!writer.open(master, 2, 0, 0))
            return {};
        for (const frame& f : frames) {
            const _sZRV_FRAME_INFO info = tirvan::buildFrameInfo(f.header, 0, 0);
            std::string record(reinterpret_cast<const char*>(&info), sizeof info);
            record += f.media.payload;
            writer.write(reinterpret_cast<const BYTE*>(record.data()), record.size());
        }
    }
    const std::string whole = read_file(master);
    if (whole.size() < static_cast<std::size_t>(index_offset) + 36 * 16)
        return {};
    std::string input = whole.substr(0, 96) + whole.substr(static_cast<std::size_t>(index_offset), 36 * 16);
    for (int n = 0; n < 2; ++n) {
        std::string data = read_file(data_file_path(master, n), data_size);
        data.resize(data_size, '\0');
        input += data;
    }
    return input;
}

// setup.bin with two recorders in one group, and one without groups.
bool setup_files(const fs::path& out, const fs::path& work) {
    // Protected passwords need a key; keep it in the work folder.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    client_settings settings{};
    std::vector<_GROUP_INFO> groups(1);
    groups[0].name = u"Lobby";
    for (auto& slot : groups[0].camera_map)
        slot = {-1, -1};
    for (int d = 0; d < 2; ++d) {
        _DVR_INFO dvr;
        dvr.host = d == 0 ? u"127.0.0.1" : u"recorder.example";
        dvr.port = 80;
        dvr.name = d == 0 ? u"Front" : u"Back";
        dvr.user_id = u"admin";
        dvr.password = u"secret";
        dvr.cameras[0] = 1;
        dvr.stream_kind = 1;
        groups[0].dvrs.push_back(dvr);
        groups[0].camera_map[d] = {static_cast<SHORT>(d + 1), 1};
    }
    const fs::path full = work / "setup" / "setup.bin";
    const fs::path none = work / "setup-empty" / "setup.bin";
    fs::create_directories(full.parent_path());
    fs::create_directories(none.parent_path());
    std::vector<_GROUP_INFO> empty;
    client_settings plain{};
    if (!viewer::save_setup_file(full.string(), settings, &groups) ||
        !viewer::save_setup_file(none.string(), plain, &empty))
        return false;
    return write_file(out / "setup.bin", read_file(full)) &&
           write_file(out / "setup_empty.bin", read_file(none));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz-seeds OUT_FOLDER UNIT...\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::vector<std::string> units;
    for (int i = 2; i < argc; ++i)
        units.push_back(read_file(argv[i]));
    const fs::path work = fs::temp_directory_path() / ("fuzz-seeds-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::vector<frame> frames = frames_of(units);
    // Small sets keep the targets fast: the record set and the stream take the first frames only.
    const std::vector<frame> few(frames.begin(), frames.begin() + std::min<std::size_t>(frames.size(), 4));
    bool ok = write_file(out / "tirvan_frame_fuzz" / "stream", rtsp_stream(few)) &&
              write_file(out / "tirvan_backup_fuzz" / "frames", backup_input(few));
    const std::string avi = backup_avi(frames, work);
    const std::string set = record_set_input(frames, work);
    ok = ok && !avi.empty() && write_file(out / "avi_riff_fuzz" / "backup.avi", avi);
    ok = ok && !set.empty() && write_file(out / "tirvan_record_fuzz" / "set", set);
    ok = ok && setup_files(out / "setup_file_fuzz", work);
    fs::remove_all(work);
    if (!ok) {
        std::fprintf(stderr, "fuzz-seeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
