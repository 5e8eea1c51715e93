/*
 * Compares two texts line by line and prints the differences as blocks of removed and added lines.
 * DiffReport splits both texts into trimmed views, DiffLines turns the lines into integer ids and
 * flags the changed ones, and DiffReport then walks both sides by those flags. The search splits
 * its range where a path from the start meets one from the end, then compares the two parts again.
 * The line lists hold views, so the texts must outlive them.
 */
#include "vexdesk/diagram/core/DiffReport.h"

#include "utils/StringUtils.h"
#include "vexdesk/diagram/core/StringIds.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vexdesk::modeltext {

namespace {

bool DiffIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Narrows [a0, a1) and [b0, b1) past the lines equal at their starts and
// at their ends.
void DiffStripCommonEnds(const std::vector<int>& a, const std::vector<int>& b, int& a0, int& a1, int& b0, int& b1)
{
    // The start goes first, so for a = 1 1 and b = 1 the first 1 is kept and the second is left as
    // removed.
    while (a0 < a1 && b0 < b1 && a[a0] == b[b0]) {
        ++a0;
        ++b0;
    }
    while (a0 < a1 && b0 < b1 && a[a1 - 1] == b[b1 - 1]) {
        --a1;
        --b1;
    }
}

// The middle-snake search of the linear-space diff over line ids, marking
// into the caller's flags.
class CLineDiffer {
public:
    // Keeps references, so the id lists and flags must outlive this object. The flags must come in
    // sized and zeroed: Compare only ever sets them to 1.
    CLineDiffer(const std::vector<int>& a, const std::vector<int>& b, LineDiff& out) : m_a(a), m_b(b), m_out(out) {}

    void Compare(int a0, int a1, int b0, int b1)
    {
        DiffStripCommonEnds(m_a, m_b, a0, a1, b0, b1);
        // With one side empty, the rest of the other is purely removed or added. This also ends
        // the recursion.
        if (a0 == a1 || b0 == b1) {
            std::fill(m_out.removed.begin() + a0, m_out.removed.begin() + a1, 1);
            std::fill(m_out.added.begin() + b0, m_out.added.begin() + b1, 1);
            return;
        }
        int x = 0;
        int y = 0;
        // No meeting point means the ranges share no line, so all of both is changed.
        if (!Bisect(a0, a1, b0, b1, x, y)) {
            std::fill(m_out.removed.begin() + a0, m_out.removed.begin() + a1, 1);
            std::fill(m_out.added.begin() + b0, m_out.added.begin() + b1, 1);
            return;
        }
        // x and y are offsets into the range, hence the added a0 and b0. Bisect is done with its
        // buffers by now, so the recursion may overwrite them.
        Compare(a0, a0 + x, b0, b0 + y);
        Compare(a0 + x, a1, b0 + y, b1);
    }

private:
    // Forward and reverse paths meet at (x, y), relative to (a0, b0). A
    // move right (a line removed) is taken over a move down on a tie.
    bool Bisect(int a0, int a1, int b0, int b1, int& splitX, int& splitY)
    {
        const int n = a1 - a0;
        const int m = b1 - b0;
        // A script has at most n + m edits and each end walks half of them, which bounds the
        // rounds.
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD;
        const int length = 2 * maxD;
        m_forward.assign(static_cast<std::size_t>(length), -1);
        m_reverse.assign(static_cast<std::size_t>(length), -1);
        std::vector<int>& v1 = m_forward;
        std::vector<int>& v2 = m_reverse;
        v1[static_cast<std::size_t>(offset + 1)] = 0;
        v2[static_cast<std::size_t>(offset + 1)] = 0;
        const int delta = n - m;
        // The length of a script has the parity of n - m. When that is odd the forward path takes
        // the last step and tests for the meeting; when even, the reverse path does.
        const bool front = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        // Round d extends each path by one edit plus the equal lines after it, keeping the
        // furthest x for each diagonal k = x - y. For a = A B and b = B C, round 0 stays at 0 on
        // both sides. In round 1 the forward path on k = 1 drops A, matches B and reaches (2, 1);
        // the reverse path on k = -1 passes C, matches B and has x2 = 1. Since 2 >= 2 - 1 they
        // meet, and the split is (2, 1).
        for (int d = 0; d < maxD; ++d) {
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int k1o = offset + k1;
                // On the lowest diagonal only a move down can arrive, on the highest only a move
                // right; between them the neighbour that got further wins.
                int x1 = (k1 == -d || (k1 != d && v1[k1o - 1] < v1[k1o + 1])) ? v1[k1o + 1] : v1[k1o - 1] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && m_a[a0 + x1] == m_b[b0 + y1]) {
                    ++x1;
                    ++y1;
                }
                v1[k1o] = x1;
                if (x1 > n) {
                    // Past the right edge, so later rounds stop short of this diagonal; k1start
                    // does the same for the bottom edge.
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    // Reverse positions count back from n and m, so the same diagonal is delta -
                    // k1 there. -1 marks one not reached yet. The paths overlap once x1 is at or
                    // past n - x2.
                    const int k2o = offset + delta - k1;
                    if (k2o >= 0 && k2o < length && v2[k2o] != -1 && x1 >= n - v2[k2o]) {
                        splitX = x1;
                        splitY = y1;
                        return true;
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int k2o = offset + k2;
                int x2 = (k2 == -d || (k2 != d && v2[k2o - 1] < v2[k2o + 1])) ? v2[k2o + 1] : v2[k2o - 1] + 1;
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && m_a[a1 - x2 - 1] == m_b[b1 - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                v2[k2o] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const int k1o = offset + delta - k2;
                    if (k1o >= 0 && k1o < length && v1[k1o] != -1) {
                        const int x1 = v1[k1o];
                        const int y1 = offset + x1 - k1o;
                        if (x1 >= n - x2) {
                            splitX = x1;
                            splitY = y1;
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    LineDiff& m_out;
    // Reused by every level, so memory stays linear.
    std::vector<int> m_forward;
    std::vector<int> m_reverse;
};

// Up to this many changed-region lines the whole script is the shortest
// one; the search's time grows with the lines times the edits, so longer
// texts are first cut at lines both sides hold once.
constexpr int kDiffExactLines = 4096;

// The lines found exactly once in a[a0, a1) and once in b[b0, b1), as
// (index in a, index in b) pairs, the longest run of them in the same order
// on both sides (patience sorting, n log n).
std::vector<std::pair<int, int>> DiffAnchors(const std::vector<int>& a, const std::vector<int>& b, int a0, int a1,
                                             int b0, int b1, std::size_t idCount)
{
    // Ids index these tables directly, so idCount must be greater than each id in both ranges.
    std::vector<int> countA(idCount, 0);
    std::vector<int> countB(idCount, 0);
    std::vector<int> whereB(idCount, -1);
    for (int i = a0; i < a1; ++i)
        ++countA[static_cast<std::size_t>(a[i])];
    for (int j = b0; j < b1; ++j) {
        ++countB[static_cast<std::size_t>(b[j])];
        whereB[static_cast<std::size_t>(b[j])] = j;
    }
    std::vector<std::pair<int, int>> unique;
    for (int i = a0; i < a1; ++i) {
        const auto id = static_cast<std::size_t>(a[i]);
        if (countA[id] == 1 && countB[id] == 1)
            unique.emplace_back(i, whereB[id]);
    }
    // tails[k]: the pair ending the best run of length k + 1 found so far.
    std::vector<int> tails;
    std::vector<int> before(unique.size(), -1);
    for (int u = 0; u < static_cast<int>(unique.size()); ++u) {
        const int at = unique[static_cast<std::size_t>(u)].second;
        // tails stays sorted by place in b, so a binary search finds the run to extend. For places
        // 5, 2, 7, 3 it holds 5, then 2, then 2 7, then 2 3, and the links in before give the run
        // 2, 3.
        const auto place = std::lower_bound(tails.begin(), tails.end(), at, [&unique](int t, int value) {
            return unique[static_cast<std::size_t>(t)].second < value;
        });
        if (place != tails.begin())
            before[static_cast<std::size_t>(u)] = *(place - 1);
        if (place == tails.end())
            tails.push_back(u);
        else
            *place = u;
    }
    std::vector<std::pair<int, int>> anchors;
    for (int u = tails.empty() ? -1 : tails.back(); u != -1; u = before[static_cast<std::size_t>(u)])
        anchors.push_back(unique[static_cast<std::size_t>(u)]);
    std::reverse(anchors.begin(), anchors.end());
    return anchors;
}

void AppendDiffLine(std::string& out, std::string_view prefix, std::string_view line)
{
    out.append(prefix);
    out.append(line);
    out.append("\r\n");
}

}  // namespace

std::vector<std::string_view> SplitTrimmedLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Taken before trimming, which moves only from and to. A blank line still yields an empty
        // view, so indexes match line numbers.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::size_t from = start;
        std::size_t to = end;
        while (from < to && DiffIsBlank(text[from]))
            ++from;
        while (to > from && DiffIsBlank(text[to - 1]))
            --to;
        lines.push_back(text.substr(from, to - from));
        start = next;
    }
    return lines;
}

LineDiff DiffLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    // Lines become ids once, so the search compares integers.
    CStringIds ids(std::max(a.size(), b.size()));
    // Both sides share one table, so equal lines get equal ids across them.
    auto toIds = [&ids](const std::vector<std::string_view>& lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (const std::string_view line : lines)
            out.push_back(ids.Intern(line));
        return out;
    };
    const std::vector<int> aIds = toIds(a);
    const std::vector<int> bIds = toIds(b);
    LineDiff diff;
    diff.removed.assign(a.size(), 0);
    diff.added.assign(b.size(), 0);
    CLineDiffer differ(aIds, bIds, diff);
    int a0 = 0;
    int b0 = 0;
    int a1 = static_cast<int>(a.size());
    int b1 = static_cast<int>(b.size());
    DiffStripCommonEnds(aIds, bIds, a0, a1, b0, b1);
    if ((a1 - a0) + (b1 - b0) <= kDiffExactLines) {
        differ.Compare(a0, a1, b0, b1);
        return diff;
    }
    // Each gap between anchors is compared exactly; an anchor is kept.
    int fromA = a0;
    int fromB = b0;
    // Anchors ascend on both sides, so the gaps cannot overlap. Neighbouring anchors leave an
    // empty gap; without anchors the last Compare gets the whole range.
    for (const auto& [anchorA, anchorB] : DiffAnchors(aIds, bIds, a0, a1, b0, b1, ids.Size())) {
        differ.Compare(fromA, anchorA, fromB, anchorB);
        fromA = anchorA + 1;
        fromB = anchorB + 1;
    }
    differ.Compare(fromA, a1, fromB, b1);
    return diff;
}

std::string DiffReport(std::string_view oldText, std::string_view newText, const std::string& heading)
{
    const std::vector<std::string_view> a = SplitTrimmedLines(oldText);
    const std::vector<std::string_view> b = SplitTrimmedLines(newText);
    const LineDiff diff = DiffLines(a, b);
    std::string report;
    std::size_t i = 0;
    std::size_t j = 0;
    std::vector<std::string_view> removed;
    std::vector<std::string_view> added;
    while (i < a.size() || j < b.size()) {
        const bool oldChanged = i < a.size() && diff.removed[i];
        const bool newChanged = j < b.size() && diff.added[j];
        // Kept lines pair up one to one in order, so both indexes can step together.
        if (!oldChanged && !newChanged) {
            ++i;
            ++j;
            continue;
        }
        // For lines only added, this is the old line they go before; added after the last of 3 old
        // lines, the heading shows 4.
        const std::size_t first = i;
        removed.clear();
        added.clear();
        // Changes that touch form one block, whatever order they came in.
        for (bool more = true; more;) {
            more = false;
            for (; i < a.size() && diff.removed[i]; ++i, more = true)
                removed.push_back(a[i]);
            for (; j < b.size() && diff.added[j]; ++j, more = true)
                added.push_back(b[j]);
        }
        report.append(40, '-');
        report.append("\r\n");
        std::string title = heading;
        utils::FormatPlaceholder(title, first + 1);
        AppendDiffLine(report, "  ", title);
        // Two removed and three added lines come out as -- + -- + +.
        for (std::size_t k = 0; k < std::max(removed.size(), added.size()); ++k) {
            if (k < removed.size())
                AppendDiffLine(report, "    -- ", removed[k]);
            if (k < added.size())
                AppendDiffLine(report, "    + ", added[k]);
        }
    }
    return report;
}

}  // namespace vexdesk::modeltext
