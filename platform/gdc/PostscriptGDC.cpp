/*
 * Turns drawing calls into PostScript text. An operation builds its output in m_line through Put,
 * Number, X and Y, which convert drawing units to points and turn y upwards, and then flushes it
 * to the stream. Pen colour, width and dash are written at selection and stay current in the
 * PostScript graphics state, so text and fills in another colour are bracketed by gsave and
 * grestore. The constructor writes the header, and Finish must come last: for a file target it
 * syncs the temporary file and renames it onto the target, while the destructor discards an
 * unfinished one.
 */
#include "platform/gdc/PostscriptGDC.h"

#include "utils/FileUtils.h"
#include "utils/Process.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace gdc {

namespace {

constexpr double DegreesToRadians = 0.017453292519944444;

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// mkstemp creates files readable by their owner alone, so the output needs its mode set: that of
// the file it replaces, else the usual default, for example 0644 under a mask of 022.
mode_t NewFileMode(const std::string& target)
{
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0)
        return status.st_mode & 07777;
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void ThrowWriteError(const std::string& path, int code)
{
    throw std::runtime_error("failed to write file\n" + path + "\n" + utils::GetSystemErrorText(code ? code : EIO));
}

}  // namespace

// The temporary file beside the target that Finish() puts in place.
struct CPostscriptGDC::OutputFile {
    std::string target;
    std::string temporary;
    std::ofstream stream;
    bool removeTarget = false;  // the target is our own empty temporary file
    bool created = false;

    explicit OutputFile(const std::string& path)
    {
        target = path;
        if (target.empty()) {
            target = utils::CreateTempFile();
            removeTarget = true;
        }
        // The temporary file shares the target's directory because rename cannot cross file
        // systems. "out/a.eps" gives "out/.a.eps-XXXXXX" and "a.eps" gives "./.a.eps-XXXXXX";
        // mkstemp replaces the X's in place.
        const std::size_t slash = target.rfind('/');
        temporary = slash == std::string::npos ? "./." + target + "-XXXXXX"
                                               : target.substr(0, slash + 1) + "." + target.substr(slash + 1) + "-XXXXXX";
        errno = 0;
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0) {
            // The code is saved first, since the unlink in Discard may change errno. Discard has
            // to be called by hand because this type has no destructor that removes files.
            const int code = errno;
            Discard();
            throw std::runtime_error("failed to create file\n" + target + "\n" + utils::GetSystemErrorText(code));
        }
        created = true;
        ::fchmod(fd, NewFileMode(target));
        ::close(fd);
        stream.open(temporary, std::ios::binary | std::ios::trunc);
        if (!stream) {
            const int code = errno;
            Discard();
            throw std::runtime_error("failed to create file\n" + target + "\n" + utils::GetSystemErrorText(code));
        }
    }

    // Removes just what the two flags say is ours, so an existing file at a path given by the
    // caller stays untouched. Clearing the flags makes a second call harmless.
    void Discard()
    {
        if (stream.is_open())
            stream.close();
        if (created)
            ::unlink(temporary.c_str());
        if (removeTarget)
            ::unlink(target.c_str());
        created = removeTarget = false;
    }

    void Commit()
    {
        // Cleared so that an error left over from an earlier call is not reported as the reason
        // for this failure.
        errno = 0;
        stream.flush();
        stream.close();
        // A stream's fail state persists, so this also catches any write that failed during the
        // drawing.
        int code = stream.fail() ? errno : 0;
        if (!stream.fail()) {
            // ofstream offers no descriptor to sync, so the file is opened again for fsync. The
            // sync comes before the rename so that the target is replaced only once the data has
            // been handed to the disk.
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0)
                code = errno ? errno : EIO;
            if (fd >= 0 && ::close(fd) != 0 && code == 0)
                code = errno;
            if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
                code = errno;
            if (code == 0) {
                // The temporary name is gone and the target now holds the result, so neither may
                // be removed later.
                created = removeTarget = false;
                return;
            }
        }
        Discard();
        ThrowWriteError(target, code ? code : EIO);
    }
};

CPostscriptGDC::CPostscriptGDC(CMeasureDC& measure, std::ostream& out, const Rect& bounds, int pageCount)
    : m_measure(measure)
    , m_out(&out)
    , m_bounds(bounds)
    , m_pageCount(pageCount)
{
    WriteHeader();
}

// The initialisers rely on the declaration order of the members: m_file is built before m_out and
// m_path read it. m_path takes the target rather than the argument, which may have been empty.
CPostscriptGDC::CPostscriptGDC(CMeasureDC& measure, const std::string& path, const Rect& bounds, int pageCount)
    : m_measure(measure)
    , m_file(std::make_unique<OutputFile>(path))
    , m_out(&m_file->stream)
    , m_path(m_file->target)
    , m_bounds(bounds)
    , m_pageCount(pageCount)
{
    WriteHeader();
}

// After Finish there is nothing to discard: Commit has either moved the file into place or removed
// it before throwing.
CPostscriptGDC::~CPostscriptGDC()
{
    if (m_file && !m_finished)
        m_file->Discard();
}

void CPostscriptGDC::WriteHeader()
{
    m_measure.SelectFont(m_font);
    SelectFontName();
    Put("%!PS-Adobe-3.0");
    if (m_pageCount == 0)
        Put(" EPSF-3.0");
    Put("\n");
    // The buffer must reach the stream before tellp, or the position kept for WriteBoundingBox
    // would lie before the first line instead of at the bounding box.
    Flush();
    m_boundingBoxAt = m_out->tellp();
    Put(BoundingBoxLine(m_bounds));
    Put("%%Creator: VEXDESK 4.0.1\n%%Pages: ");
    Integer(m_pageCount == 0 ? 1 : m_pageCount);
    Put("\n%%Page: 1 1\n%%EndComments\n");
    if (m_pageCount == 0)
        Put("%%BeginDocument\n");
    Flush();
}

std::string CPostscriptGDC::BoundingBoxLine(const Rect& r) const
{
    std::string line = "%%BoundingBox: " + std::to_string(r.left / 10) + ' ' + std::to_string(r.top / 10) + ' ' +
                       std::to_string(r.right / 10) + ' ' + std::to_string(r.bottom / 10);
    // Padding to a fixed 80 characters lets WriteBoundingBox overwrite the line without moving
    // what follows. The longest line four ints can give has 58 characters, so resize never cuts
    // one off.
    line.resize(80, ' ');
    line += '\n';
    return line;
}

void CPostscriptGDC::WriteBoundingBox(const Rect& r)
{
    Flush();
    const auto end = m_out->tellp();
    m_out->seekp(m_boundingBoxAt);
    const std::string line = BoundingBoxLine(r);
    m_out->write(line.data(), static_cast<std::streamsize>(line.size()));
    // Back to the end, so that later drawing is appended and does not overwrite the header.
    m_out->seekp(end);
}

// Zero or a negative size falls back to 1. The font size in points depends on the unit and is
// worked out again, but no font is written here; m_bounds stays in tenths of a point.
void CPostscriptGDC::SetUnitSize(double tenthsOfPoint)
{
    m_unit = tenthsOfPoint > 0 ? tenthsOfPoint : 1;
    SelectFontName();
}

void CPostscriptGDC::Finish()
{
    if (m_finished)
        return;
    if (m_pageCount == 0)
        Put("%%EndDocument\n");
    Flush();
    // Set before Commit, which may throw: the destructor then leaves the files alone, as Commit
    // has already discarded them.
    m_finished = true;
    if (m_file) {
        m_file->Commit();
        return;
    }
    m_out->flush();
    if (m_out->fail())
        ThrowWriteError(m_path.empty() ? std::string("PostScript output") : m_path, EIO);
}

// Each drawing call ends with this, so text the caller writes straight into Stream() lands in
// order between the operations. Failed writes are not tested here; the stream remembers them until
// Finish.
void CPostscriptGDC::Flush()
{
    m_out->write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    m_line.clear();
}

// to_chars ignores the locale, so the decimal separator is always a point, as PostScript needs.
// The buffer holds even the largest double in fixed notation, about 317 characters.
void CPostscriptGDC::Number(double value)
{
    char buffer[400];
    const auto result = m_fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6)
                                : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    m_line.append(buffer, result.ptr);
}

void CPostscriptGDC::Integer(long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_line.append(buffer, result.ptr);
}

void CPostscriptGDC::Color(ColorRef color)
{
    Number(RedOf(color) / 255.0);
    Put(" ");
    Number(GreenOf(color) / 255.0);
    Put(" ");
    Number(BlueOf(color) / 255.0);
    Put(" setrgbcolor");
}

// Inside "(" and ")": ASCII as it stands, the delimiters escaped. Other
// characters only show with a Latin-1 font (LatinFont): those of Latin-1 as
// octal escapes, the rest as "?".
void CPostscriptGDC::Text(std::string_view text)
{
    const bool ascii = IsAscii(text);
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '(')
                Put("\\050");
            else if (c == ')')
                Put("\\051");
            else if (c == '\\')
                Put("\\\\");
            else
                m_line += static_cast<char>(c);
            ++i;
            continue;
        }
        if (ascii)
            break;
        const int length = utils::Utf8SequenceLength(text, i);
        unsigned code = 0;
        // Latin-1 characters above ASCII take two bytes in UTF-8. For C3 A9 this gives (3 << 6) |
        // 0x29 = 0xE9, written as \351; longer sequences leave code at 0 and become "?".
        if (length == 2)
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        if (code >= 0xA0 && code <= 0xFF) {
            const char escape[] = {'\\', static_cast<char>('0' + (code >> 6)), static_cast<char>('0' + ((code >> 3) & 7)),
                                   static_cast<char>('0' + (code & 7))};
            m_line.append(escape, sizeof escape);
        } else {
            m_line += '?';
        }
        i += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
}

// The current font re-encoded for Latin-1, inside the text's gsave bracket;
// the re-encoded font is defined once per name.
void CPostscriptGDC::LatinFont()
{
    const std::string latin = m_fontName + "-ISOLatin1";
    // insert reports true just the first time a name is seen. The definition outlasts the grestore
    // that ends the text, since grestore does not undo definefont; the size is applied separately
    // at each use.
    if (m_latinFonts.insert(m_fontName).second) {
        Put("/" + m_fontName +
            " findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall"
            " /Encoding ISOLatin1Encoding def currentdict end /" +
            latin + " exch definefont pop\n");
    }
    Put("/" + latin + " findfont ");
    Number(m_fontSize);
    Put(" scalefont setfont\n");
}

// Outside a path nothing is written, as LineTo writes its own moveto. Inside one the moveto has to
// be written, because newpath leaves no current point: a path therefore needs a MoveTo after
// BeginPath and before its first LineTo.
Point CPostscriptGDC::MoveTo(int x, int y)
{
    m_position = {x, y};
    if (m_inPath) {
        m_fixed = true;
        X(x);
        Put(" ");
        Y(y);
        Put(" moveto\n");
        Flush();
    }
    return m_position;
}

bool CPostscriptGDC::LineTo(int x, int y)
{
    m_fixed = true;
    if (!m_inPath) {
        X(m_position.x);
        Put(" ");
        Y(m_position.y);
        Put(" moveto\n");
    }
    X(x);
    Put(" ");
    Y(y);
    // Outside a path each segment is stroked by itself; inside one it is only added, and
    // StrokePath or StrokeAndFillPath paints the whole.
    Put(m_inPath ? " lineto\n\n" : " lineto\n stroke\n");
    m_position = {x, y};
    Flush();
    return true;
}

bool CPostscriptGDC::TextOut(int x, int y, std::string_view text)
{
    const double ascent = m_measure.GetAscent();
    Put("gsave\n");
    if (!IsAscii(text))
        LatinFont();
    Color(m_textColor);
    Put("\n");
    X(x);
    Put(" ");
    // show places text on its baseline, while y is the top of the cell, so the ascent is added
    // before y is turned upwards.
    Number(PtY(y + ascent));
    Put(" moveto (");
    Text(text);
    Put(") show\ngrestore\n");
    Flush();
    return true;
}

bool CPostscriptGDC::TextOutRotated(int x, int y, int quarterTurns, std::string_view text)
{
    const double ascent = m_measure.GetAscent();
    const double px = Pt(x);
    const double py = PtY(y);
    Put("gsave ");
    Number(px);
    Put(" ");
    Number(py);
    Put(" translate ");
    // Positive angles turn counter-clockwise in PostScript, so one clockwise quarter turn is
    // written as 270. The two translations around it make (x, y) the centre of the turn.
    Integer(360 - 90 * quarterTurns);
    Put(" rotate ");
    Number(-px);
    Put(" ");
    Number(-py);
    Put(" translate\n");
    if (!IsAscii(text))
        LatinFont();
    Color(m_textColor);
    Put("\n");
    Number(px);
    Put(" ");
    Number(py - Pt(ascent));
    Put(" moveto (");
    Text(text);
    Put(") show\ngrestore\n");
    Flush();
    return true;
}

void CPostscriptGDC::BeginPath()
{
    m_inPath = true;
    Put(" newpath ");
    Flush();
}

// EndPath writes nothing, so the collected path is still current when this is called after it. The
// stroke uses it up.
void CPostscriptGDC::StrokePath()
{
    Put(" stroke ");
    Flush();
}

void CPostscriptGDC::StrokeAndFillPath()
{
    Put(" fill ");
    Flush();
}

Font CPostscriptGDC::SelectFont(const Font& font)
{
    Font old = std::exchange(m_font, font);
    m_measure.SelectFont(font);
    SelectFontName();
    Put("/" + m_fontName + " findfont ");
    Number(m_fontSize);
    Put(" scalefont setfont\n");
    Flush();
    return old;
}

void CPostscriptGDC::SelectFontName()
{
    std::string name = m_font.face;
    for (char& c : name)
        if (c == ' ')
            c = '-';
    if (utils::EqualsNoCase(name, "arial"))
        name = "Helvetica";
    const bool bold = m_font.weight > 500;
    if (m_font.italic || bold)
        name += "-Normal";
    if (bold)
        name += "Bold";
    if (m_font.italic)
        name += "Italic";
    m_fontName = std::move(name);
    // A height of -120 at unit 1 gives 12 points; at unit 7.5 a height of -16 gives 1.6 * 7.5 = 12
    // points as well.
    m_fontSize = static_cast<float>(m_measure.GetFontSize(m_font.height) * m_unit);
}

Brush CPostscriptGDC::SelectBrush(const Brush& brush)
{
    return std::exchange(m_brush, brush);
}

Pen CPostscriptGDC::SelectPen(const Pen& pen)
{
    Pen old = std::exchange(m_pen, pen);
    // pen.width is a width step here, not a width; the clamp keeps the table index in range.
    Number(PrintPenWidthTable[ClampPenWidthStep(pen.width)]);
    Put(pen.flatEnds ? " setlinewidth 0 setlinecap\n" : " setlinewidth 1 setlinecap\n");
    Color(pen.color);
    Put(pen.style == PenStyle::Dash  ? " [5 6] 0 setdash\n"
        : pen.style == PenStyle::Dot ? " [2 3] 0 setdash\n"
                                     : " [] 0 setdash\n");
    Flush();
    return old;
}

// Moves to the right-hand end first, where an arc from 0 degrees begins, so that arc draws no line
// from an earlier current point. The caller adds the stroke or fill.
void CPostscriptGDC::EllipsePath(const Rect& r)
{
    const double yc = PtY((r.top + r.bottom) / 2);
    X(r.right);
    Put(" ");
    Number(yc);
    Put(" moveto ");
    X((r.left + r.right) / 2);
    Put(" ");
    Number(yc);
    Put(" ");
    Number(Pt((r.right - r.left) * 0.5));
    Put(" 0 360 arc");
}

void CPostscriptGDC::DrawEllipse(const Rect& r, int, ColorRef)
{
    EllipsePath(r);
    Put(" stroke\n");
    Flush();
}

void CPostscriptGDC::DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int, ColorRef)
{
    const double cx = (r.left + r.right) * 0.5;
    const double cy = (r.top + r.bottom) * 0.5;
    const double rad = std::abs((r.right - r.left) * 0.5);
    const double a = startDegrees * DegreesToRadians;
    Number(Pt(cx + rad * std::cos(a)));
    Put(" ");
    // The sine is subtracted because drawing y grows downwards: with centre (100, 100) and radius
    // 50, a start of 90 degrees lies at (100, 50), the top. Moving there first keeps arc from
    // adding a joining line.
    Y(cy - rad * std::sin(a));
    Put(" moveto ");
    Number(Pt(cx));
    Put(" ");
    Y(cy);
    Put(" ");
    Number(Pt(rad));
    Put(" ");
    Integer(startDegrees);
    Put(" ");
    Integer(static_cast<long long>(startDegrees) + sweepDegrees);
    Put(" arc stroke\n");
    Flush();
}

void CPostscriptGDC::FillRect(const Rect& r, ColorRef color)
{
    // The marker must be replaced before Color, which would otherwise read 255 for red, green and
    // blue and paint white.
    if (color == CurrentPenColor)
        color = GetPenColor();
    Put("gsave\n");
    Color(color);
    Put("\n");
    X(r.left);
    Put(" ");
    Y(r.top);
    Put(" moveto ");
    X(r.right);
    Put(" ");
    Y(r.top);
    Put(" lineto ");
    X(r.right);
    Put(" ");
    Y(r.bottom);
    Put(" lineto ");
    X(r.left);
    Put(" ");
    Y(r.bottom);
    Put(" lineto closepath fill\ngrestore\n");
    Flush();
}

// The current colour is the pen's: a fill in another colour gets its own
// bracket.
void CPostscriptGDC::FillEllipse(const Rect& r, ColorRef color)
{
    const bool own = color != CurrentPenColor && color != m_pen.color;
    if (own) {
        Put("gsave\n");
        Color(color);
        Put("\n");
    }
    EllipsePath(r);
    Put(" closepath fill\n");
    if (own)
        Put("grestore\n");
    Flush();
}

// The interpreter keeps the saved states on its own stack, so the answer carries no index and
// RestoreDC undoes the latest save.
int CPostscriptGDC::SaveDC()
{
    Put("gsave\n");
    Flush();
    return 0;
}

bool CPostscriptGDC::RestoreDC(int)
{
    Put("grestore\n");
    Flush();
    return true;
}

int CPostscriptGDC::IntersectClipRect(const Rect& r)
{
    const auto corner = [this](int x, int y, const char* op) {
        X(x);
        Put(" ");
        Y(y);
        Put(op);
    };
    Put("newpath\n");
    corner(r.left, r.top, " moveto\n");
    corner(r.right, r.top, " lineto\n");
    corner(r.right, r.bottom, " lineto\n");
    corner(r.left, r.bottom, " lineto\n");
    corner(r.left, r.top, " lineto\n");
    // clip narrows the current clip and leaves its path in place; the second newpath drops that
    // path so it does not join the next drawing. Only a restore widens the clip again.
    Put("clip newpath\n");
    Flush();
    return 2;
}

// Nothing is written here: the text operations write the colour inside their own bracket, which
// leaves the pen's colour current.
ColorRef CPostscriptGDC::SetTextColor(ColorRef color)
{
    return std::exchange(m_textColor, color);
}

int CPostscriptGDC::GetFontScale() const
{
    // Unit 1 gives 10. Unit 7.5 gives 1.33, rounded to 1, and the lower bound keeps units above 20
    // from giving 0.
    return std::max(1, static_cast<int>(std::lround(10.0 / m_unit)));
}

int CPostscriptGDC::GetTextLineHeight() const
{
    // As on the screen: layouts made with it give text the same room there.
    return ScreenLineHeight(m_font);
}

}  // namespace gdc
