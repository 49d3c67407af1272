// Writes seed inputs for the fuzz targets from real H.264 access units, through the suite's own
// writers: a record-file set, a search backup, the recorder's RTSP stream and setup.bin.
// Usage: fuzz-seeds OUT_FOLDER UNIT... (units in stream order, the first a key frame).
#include "agent/ddns_lookup.h"
#include "cobrix.h"
#include "fenrix/wire.h"
#include "frame_info.h"
#include "record_set.h"
#include "record_writer.h"
#include "search_backup.h"
#include "sim/ddns_server.h"
#include "sim/media.h"
#include "sim/mpeg4_recorder.h"
#include "setup_fuzz_key.h"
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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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

// A backup file as a copy that stopped leaves it: `thirds_kept` thirds of its index entries kept, none
// at all (0) cutting the file where its index begins.
std::string cut_in_index(const std::string& avi, std::size_t thirds_kept) {
    constexpr std::size_t movi_size_at = 2040, movi_at = 2036;
    if (avi.size() < movi_size_at + 4)
        return {};
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(avi[i]));
    };
    const auto le32 = [&](std::size_t at) {
        return byte(at) | (byte(at + 1) << 8) | (byte(at + 2) << 16) | (byte(at + 3) << 24);
    };
    const std::size_t index = movi_at + 8 + le32(movi_size_at);
    if (index + 8 > avi.size())
        return {};
    const std::size_t entries = le32(index + 4) / 16;
    return avi.substr(0, thirds_kept == 0 ? index : index + 8 + entries * thirds_kept / 3 * 16);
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
    // Protected passwords are sealed with the fuzz target's key, so that the target opens them.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    if (!setup_fuzz::write_key(work / "config"))
        return false;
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

// Sends `request` to a loopback port and collects what comes back until `enough` says so, the
// peer closes, or two seconds pass without a byte.
template <typename Enough>
std::string exchange(std::uint16_t port, const std::string& request, Enough&& enough) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[16384];
        pollfd p{fd, POLLIN, 0};
        while (!enough(received) && ::poll(&p, 1, 2000) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return received;
}

// The lookup server's answers to a lookup, right and with each fault it can make. The key is the
// one the fuzz target deciphers with.
bool ddns_answers(const fs::path& out) {
    static constexpr unsigned char key[] = {'f', 'u', 'z', 'z'};
    sim::ddns_server server(std::string(std::begin(key), std::end(key)));
    if (!server.start() || setCryptKey(key, sizeof key) != 0)
        return false;
    server.add("0011223344AA", "192.168.1.20");
    const std::string request = ddns::build_request("0011223344AA");
    const std::pair<const char*, sim::ddns_fault> cases[] = {
        {"answer", sim::ddns_fault::none},
        {"bad_check", sim::ddns_fault::bad_check},
        {"bad_status", sim::ddns_fault::bad_status},
        {"length_small", sim::ddns_fault::length_small},
        {"second_place", sim::ddns_fault::select_second},
    };
    bool ok = !request.empty();
    for (const auto& [name, fault] : cases) {
        if (fault != sim::ddns_fault::none)
            server.push_fault(fault);
        const std::string answer = exchange(server.port(), request, [](const std::string&) { return false; });
        ok = ok && !answer.empty() && write_file(out / name, answer);
    }
    server.stop();
    return ok;
}

// What the MPEG-4 recorder sends a client: replies to a login and to the usual queries, then
// a live stream's pushed pictures.
bool fenrix_streams(const fs::path& out) {
    namespace w = fenrix_wire;
    sim::mpeg4_options options;
    options.channels = 2;
    options.frame_interval_ms = 20;
    sim::mpeg4_recorder recorder(options);
    if (!recorder.start())
        return false;
    std::uint32_t sequence = 0;
    auto message = [&](std::uint16_t command, const std::string& payload) {
        return w::encode({command, ++sequence, payload});
    };
    std::string queries = message(w::cmd_login, w::writer()
                                                    .u32(w::protocol_version)
                                                    .text(options.user.c_str(), 32)
                                                    .text(options.password.c_str(), 32)
                                                    .take());
    for (const auto command : {w::cmd_version, w::cmd_timezone, w::cmd_clock, w::cmd_camera, w::cmd_hdd,
                               w::cmd_firmware, w::cmd_date_format})
        queries += message(command, {});
    const std::size_t replies = 8;
    // Splits what came so far into messages and counts them; `pictures` counts pushed frames.
    auto count = [](std::string bytes, std::uint16_t command_bits) {
        std::size_t n = 0;
        bool bad = false;
        while (auto m = w::take(bytes, bad))
            if ((m->command & command_bits) == command_bits)
                ++n;
        return n;
    };
    const std::string session = exchange(
        recorder.port(), queries, [&](const std::string& r) { return count(r, w::reply_bit) >= replies; });
    const std::string live_request = queries.substr(0, w::header_size + 4 + 64) +
                                     message(w::cmd_live, w::writer().i32(3).i32(0).i32(0).take());
    const std::string live = exchange(recorder.port(), live_request,
                                      [&](const std::string& r) { return count(r, w::push_frame) >= 6; });
    recorder.stop();
    return count(session, w::reply_bit) >= replies && count(live, w::push_frame) >= 6 &&
           write_file(out / "session", session) && write_file(out / "live", live);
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
    ok = ok && write_file(out / "avi_riff_fuzz" / "backup_index_cut.avi", cut_in_index(avi, 1)) &&
         write_file(out / "avi_riff_fuzz" / "backup_no_index.avi", cut_in_index(avi, 0));
    ok = ok && !set.empty() && write_file(out / "tirvan_record_fuzz" / "set", set);
    ok = ok && setup_files(out / "setup_file_fuzz", work);
    if (ok && !ddns_answers(out / "ddns_answer_fuzz")) {
        std::fprintf(stderr, "fuzz-seeds: the DDNS lookup server gave no answers\n");
        ok = false;
    }
    if (ok && !fenrix_streams(out / "fenrix_wire_fuzz")) {
        std::fprintf(stderr, "fuzz-seeds: the MPEG-4 recorder sent no session or stream\n");
        ok = false;
    }
    fs::remove_all(work);
    if (!ok) {
        std::fprintf(stderr, "fuzz-seeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
