/*
 * Collects files into a libgcab cabinet object and writes them out as one archive. Create must
 * succeed first: it fixes the names and resets the size estimate. AddFile then checks each file
 * against the limits before handing it to the single folder, which StartFolder opens for the first
 * file. Flush writes the result and puts an empty cabinet in its place, so more files can follow
 * without another Create. When AddFile fails after its checks of the source and name, Destroy
 * drops everything gathered and Create is needed again.
 */
#include "vexdesk/cabinet/CabinetBuilder.h"

#include <libgcab.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Room per file for its entry (fixed part plus name) and per folder for its
// entry and data-block headers; the archive is refused when the estimate could
// pass the limit, since MSZIP may not shrink the data at all.
constexpr uint64_t kHeaderBytes = 36;
// The extra byte is for the zero that ends the name; AddFile adds the length of the name itself.
constexpr uint64_t kFileEntryBytes = 16 + 1;
constexpr uint64_t kFolderEntryBytes = 8;
constexpr uint64_t kBlockBytes = 32768;
constexpr uint64_t kBlockHeaderBytes = 8 + 16;

// A folder counts its 32 KiB data blocks in 16 bits.
constexpr uint64_t kMaxFolderInput = 65535 * kBlockBytes;

// Takes ownership of the error: the text is copied before the error is freed, so the caller must
// not use the pointer again. Null is accepted.
std::string ErrorText(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  if (error)
    g_error_free(error);
  return text;
}

} // namespace

CCabinetBuilder::CCabinetBuilder(uint16_t setNumber, uint64_t maxCabinetSize, uint64_t nextCabinetSize,
                                 uint64_t folderThreshold)
    : m_setNumber(setNumber), m_maxCabinetSize(std::min(maxCabinetSize, kFormatLimit)),
      m_nextCabinetSize(nextCabinetSize), m_folderThreshold(folderThreshold) {}

CCabinetBuilder::~CCabinetBuilder() { Destroy(); }

// Gives up this object's references and clears the created flag, so AddFile and Flush refuse to
// run until the next Create. The pointers are reset because Create and the destructor may call
// this again. The last error text is kept.
void CCabinetBuilder::Destroy() {
  if (m_folder)
    g_object_unref(m_folder);
  if (m_cabinet)
    g_object_unref(m_cabinet);
  m_folder = nullptr;
  m_cabinet = nullptr;
  m_created = false;
}

// The constant false lets callers store the reason and leave in one statement.
bool CCabinetBuilder::Fail(std::string message) {
  m_error = std::move(message);
  return false;
}

std::string CCabinetBuilder::CabinetPath() const { return (fs::path(m_cabinetFolder) / m_cabinetName).string(); }

bool CCabinetBuilder::Create(const std::string& folder, const std::string& namePrefix,
                             const std::string& diskPrefix, bool createFolder) {
  // Files gathered earlier are dropped even if this call fails later, because the created flag is
  // set only at the end.
  Destroy();
  m_cabinetNumber = 1;
  m_diskNumber = 1;
  m_namePrefix = namePrefix;
  m_firstCabinetName = namePrefix + "1.cab";
  std::error_code ec;
  if (folder.empty())
    return Fail("No folder for the cabinet.");
  if (!fs::is_directory(folder, ec)) {
    if (!createFolder)
      return Fail("The folder \"" + folder + "\" does not exist.");
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
      return Fail("Cannot create the folder \"" + folder + "\".");
  }
  m_cabinetFolder = folder;
  // The prefixes must be stored before the two naming hooks run, as the default hooks build on
  // them: "Disk" gives "Disk 1".
  m_diskPrefix = diskPrefix + " ";
  m_diskName = SetDiskName(m_diskNumber);
  m_cabinetName = SetCabinetName(m_cabinetNumber);
  // CabinetPath joins this name to the folder, so a slash would put the archive in another
  // directory.
  if (m_cabinetName.empty() || m_cabinetName.find('/') != std::string::npos)
    return Fail("Invalid cabinet name \"" + m_cabinetName + "\".");
  m_cabinet = gcab_cabinet_new();
  m_folderBytes = 0;
  m_totalBytes = kHeaderBytes;
  m_fileCount = 0;
  m_names.clear();
  m_created = true;
  m_error.clear();
  return true;
}

bool CCabinetBuilder::StartFolder(bool compress) {
  if (m_folder)
    g_object_unref(m_folder);
  m_folder = gcab_folder_new(compress ? GCAB_COMPRESSION_MSZIP : GCAB_COMPRESSION_NONE);
  m_folderCompressed = compress;
  m_folderBytes = 0;
  GError* error = nullptr;
  // On failure m_folder stays set. The caller must call Destroy, or the next AddFile would take
  // the folder for an open one.
  if (!gcab_cabinet_add_folder(m_cabinet, m_folder, &error))
    return Fail(ErrorText(error));
  return true;
}

bool CCabinetBuilder::AddFile(const std::string& source, const char* nameInCabinet, bool compress,
                              bool execute) {
  if (!m_created)
    return Fail("The cabinet is not created.");
  std::error_code ec;
  // Symbolic links are followed, so a link to a regular file is accepted while a directory is not.
  const auto status = fs::status(source, ec);
  if (ec || !fs::is_regular_file(status))
    return Fail("The file \"" + source + "\" does not exist.");
  const uint64_t size = fs::file_size(source, ec);
  if (ec)
    return Fail("Cannot read \"" + source + "\".");
  std::string name = nameInCabinet ? nameInCabinet : fs::path(source).filename().string();
  // Inside the archive the separator is a backslash.
  for (char& c : name)
    if (c == '/')
      c = '\\';
  if (name.empty() || name.size() > 255)
    return Fail("Invalid name in the cabinet for \"" + source + "\".");

  // libgcab writes a single folder per cabinet: the first file decides its
  // compression, and the threshold cannot open a second folder.
  const bool newFolder = !m_folder;
  // Worst-case growth, with the data counted as uncompressed. A first file "a.txt" of 100000 bytes
  // spans 100000 / 32768 + 1 = 4 blocks: 17 + 5 + 100000 + 4 * 24 + 8 = 100126.
  const uint64_t grow = kFileEntryBytes + name.size() + size + (size / kBlockBytes + 1) * kBlockHeaderBytes +
                        (newFolder ? kFolderEntryBytes : 0);
  // The folder limit is 65535 * 32768 = 2147450880 input bytes and applies even when the cabinet
  // limit is higher.
  if (size > kFormatLimit || m_totalBytes + grow > m_maxCabinetSize ||
      m_folderBytes + size > kMaxFolderInput) {
    Destroy();
    return Fail("The files are too large for a cabinet (" + std::to_string(m_maxCabinetSize) +
                " bytes at most); adding \"" + source + "\" failed.");
  }
  if (newFolder && !StartFolder(compress)) {
    Destroy();
    return false;
  }
  GFile* file = g_file_new_for_path(source.c_str());
  GCabFile* entry = gcab_file_new_with_file(name.c_str(), file);
  // The entry holds its own reference to the file, and the folder later holds one to the entry, so
  // the local references can go.
  g_object_unref(file);
  guint32 attributes = GCAB_FILE_ATTRIBUTE_ARCH;
  if (execute)
    attributes |= GCAB_FILE_ATTRIBUTE_EXEC;
  // The read-only mark reflects what the current user may do with the source, not its mode bits
  // alone.
  if (access(source.c_str(), W_OK) != 0)
    attributes |= GCAB_FILE_ATTRIBUTE_RDONLY;
  gcab_file_set_attributes(entry, attributes);
  GError* error = nullptr;
  const bool added = gcab_folder_add_file(m_folder, entry, FALSE, nullptr, &error);
  g_object_unref(entry);
  if (!added) {
    Destroy();
    return Fail(ErrorText(error));
  }
  // Counted only after libgcab has accepted the file, so the totals match what the folder holds.
  m_folderBytes += size;
  m_totalBytes += grow;
  ++m_fileCount;
  // The file is already in the folder when the hook runs, so a refusal discards the whole cabinet.
  if (!OnFilePlaced(name, size, false, m_diskNumber, m_cabinetName)) {
    Destroy();
    return Fail("Adding \"" + source + "\" was cancelled.");
  }
  return true;
}

bool CCabinetBuilder::Flush() {
  if (!m_created)
    return Fail("The cabinet is not created.");
  const std::string target = CabinetPath();
  // The temporary file lies in the target folder because rename cannot move a file between file
  // systems.
  std::string temp = (fs::path(m_cabinetFolder) / (m_namePrefix + ".XXXXXX")).string();
  // mkstemp writes the chosen name over the X characters, so it needs a writable buffer ending in
  // zero.
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    return Fail("Cannot write in \"" + m_cabinetFolder + "\": " + std::strerror(errno));
  temp = pattern.data();
  close(fd);
  // The writer seeks back to fill in offsets, so it needs a file stream.
  GFile* file = g_file_new_for_path(temp.c_str());
  GError* error = nullptr;
  GFileIOStream* io = g_file_open_readwrite(file, nullptr, &error);
  g_object_unref(file);
  bool written = false;
  std::string message;
  if (!io) {
    message = ErrorText(error);
  } else {
    GOutputStream* stream = g_io_stream_get_output_stream(G_IO_STREAM(io));
    written = gcab_cabinet_write_simple(m_cabinet, stream, nullptr, nullptr, nullptr, &error);
    if (!written)
      message = ErrorText(error);
    // ErrorText may have freed the previous error, and GLib expects a null pointer before the next
    // call.
    error = nullptr;
    // Closing can report a delayed write error, so it counts as a failed write. If writing had
    // already failed, the first message is kept.
    if (!g_io_stream_close(G_IO_STREAM(io), nullptr, &error)) {
      if (written)
        message = ErrorText(error);
      else if (error)
        g_error_free(error);
      written = false;
    }
    g_object_unref(io);
  }
  std::error_code ec;
  // Read after the close, when all data has reached the file.
  const uint64_t actual = written ? fs::file_size(temp, ec) : 0;
  if (written && !ec) {
    OnFileStatus(m_totalBytes, actual);
    OnFolderStatus(m_totalBytes, actual);
    OnCabinetStatus(m_totalBytes, actual);
  }
  if (!written || ec) {
    fs::remove(temp, ec);
    return Fail("Cannot write the cabinet \"" + target + "\": " + message);
  }
  // The archive appears complete or not at all.
  chmod(temp.c_str(), 0644);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved before the removal below, which could change errno.
    const std::string reason = std::strerror(errno);
    fs::remove(temp, ec);
    return Fail("Cannot write the cabinet \"" + target + "\": " + reason);
  }
  // A later AddFile starts a fresh archive of the same name.
  g_object_unref(m_cabinet);
  if (m_folder)
    g_object_unref(m_folder);
  m_folder = nullptr;
  // Earlier failures return before this point and keep the gathered files. With the folder null,
  // the next AddFile opens a new one and chooses its compression afresh.
  m_cabinet = gcab_cabinet_new();
  m_totalBytes = kHeaderBytes;
  m_folderBytes = 0;
  return true;
}

std::string CCabinetBuilder::SetDiskName(int diskNumber) {
  return (m_diskPrefix + std::to_string(diskNumber)).substr(0, 255);
}

std::string CCabinetBuilder::SetCabinetName(int cabinetNumber) {
  return (m_namePrefix + std::to_string(cabinetNumber) + ".cab").substr(0, 255);
}

bool CCabinetBuilder::OnFilePlaced(const std::string&, uint64_t, bool, int, const std::string&) { return true; }
bool CCabinetBuilder::OnFileStatus(uint64_t, uint64_t) { return true; }
bool CCabinetBuilder::OnFolderStatus(uint64_t, uint64_t) { return true; }
// The default hook passes the real size through unchanged.
uint64_t CCabinetBuilder::OnCabinetStatus(uint64_t, uint64_t actual) { return actual; }
