// Any bytes as a listing: the plot-table reader must answer with plots or
// none, never crash, whatever it is given. The bytes go through a memory file
// so the reader opens and streams them as it does a listing on disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "vexdesk/plot/core/PlotTableReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("listing", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = ::write(fd, data + written, size - written);
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
    if (vexdesk::PlotsPtr plots = vexdesk::LoadPlotsFromFile("/proc/self/fd/" + std::to_string(fd))) {
        for (const vexdesk::CPlot* plot : *plots) {
            // Every kept table has whole records.
            const std::size_t rows = plot->variables.front()->values.size();
            for (const auto& variable : plot->variables)
                if (rows < 2 || variable->values.size() != rows)
                    __builtin_trap();
        }
    }
    ::close(fd);
    return 0;
}
