// Files moved through the job protocol over loopback, with progress, both
// ways; the peak resident size shows that memory stays flat in the size.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "utils/JobProtocol.h"
#include "utils/testsupport/LoopbackServer.h"

using namespace qor_utils;

namespace {

constexpr int64_t MiB = 1 << 20;

// The peak of the whole process so far, which never falls; Linux gives it in kilobytes. A
// difference of two readings therefore shows only growth beyond what earlier benchmarks had
// already reached.
long PeakResidentKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process id keeps the files of runs at the same time apart: process 123 with "-upload" gets a
// name ending in "123-upload".
std::string TempPath(const char* name) { return std::string("/tmp/morvex-bench-") + std::to_string(::getpid()) + name; }

// Stores the latest total instead of adding to it, so context must point to a uint64_t that
// outlives the transfer.
void CountProgress(uint64_t total, void* context) { *static_cast<uint64_t*>(context) = total; }

void Download(benchmark::State& state)
{
    const int64_t size = state.range(0) * MiB;
    // The peer sends the announced bytes from one piece again and again.
    qor_testsupport::CLoopbackServer peer([size](CBufferedSocket& connection) {
        const std::vector<char> piece(TransferPieceSize, 'x');
        // Serves one download for each "get" line and leaves at any other line. The last piece is
        // cut to what remains, so exactly size bytes go out and the next request starts at a clean
        // boundary.
        while (connection.ReadLine() == "get")
            for (int64_t sent = 0; sent < size; sent += static_cast<int64_t>(piece.size()))
                SocketSendAll(connection, piece.data(), std::min<int64_t>(size - sent, piece.size()));
    });
    CBufferedSocket client;
    ConnectJob(client, ServerAddress(peer.GetAddress()), 30000);
    const std::string path = TempPath("-download");
    // Read after the connection is set up, so that its buffers do not count as growth of the
    // transfer.
    const long before = PeakResidentKb();
    for (auto _ : state) {
        // Each iteration asks again on the same connection; connecting is not part of the measured
        // time.
        SocketSendString(client, "get\n");
        uint64_t progress = 0;
        ReceiveFile(client, path, static_cast<uint64_t>(size), &CountProgress, &progress);
        benchmark::DoNotOptimize(progress);
    }
    state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakResidentKb() - before);
    state.SetBytesProcessed(state.iterations() * size);
    // Any line but "get" ends the peer's loop.
    SocketSendString(client, "end\n");
    std::remove(path.c_str());
}

// Sends one prepared file over and over on a single connection. The file is written in pieces of 1
// MiB before the timed loop, so neither its creation nor a buffer of its full size affects the
// figures.
void Upload(benchmark::State& state)
{
    const int64_t size = state.range(0) * MiB;
    const std::string path = TempPath("-upload");
    {
        std::ofstream file(path, std::ios::binary);
        const std::vector<char> piece(MiB, 'y');
        for (int64_t i = 0; i < state.range(0); ++i)
            file.write(piece.data(), MiB);
    }
    std::atomic<int64_t> drained{0};
    qor_testsupport::CLoopbackServer peer([&drained](CBufferedSocket& connection) {
        char piece[65536];
        int64_t got = 0;
        // The uploads arrive as one unbroken stream; the loop ends when Receive gives no more
        // bytes.
        while ((got = connection.Receive(piece, sizeof piece)) > 0)
            drained += got;
    });
    CBufferedSocket client;
    ConnectJob(client, ServerAddress(peer.GetAddress()), 30000);
    const long before = PeakResidentKb();
    for (auto _ : state) {
        uint64_t progress = 0;
        // The peer sends no answer, so the time does not include a confirmation that it has read
        // everything.
        SendFile(client, path, WholeFile, &CountProgress, &progress);
        benchmark::DoNotOptimize(progress);
    }
    state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakResidentKb() - before);
    state.SetBytesProcessed(state.iterations() * size);
    // Closing is the end signal here, since the peer waits for no closing line as in Download.
    client.Close();
    std::remove(path.c_str());
}

}  // namespace

// The arguments are sizes in MiB. Real time is used because much of a transfer is waiting for the
// socket and the peer's thread, which the CPU time of this thread would leave out.
BENCHMARK(Download)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Upload)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
