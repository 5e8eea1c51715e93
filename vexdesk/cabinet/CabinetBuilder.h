#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _GCabCabinet;
struct _GCabFolder;

// Writes one cabinet archive (MSZIP or stored) into a folder. Files are
// gathered by AddFile and written by Flush: the archive goes to a unique
// temporary file in the cabinet folder first and is renamed onto its name
// only when complete, so a failed write never leaves a truncated archive or
// touches an unrelated file. Failures are results; LastError says why.
class CCabinetBuilder {
public:
  // The export passes 1, 2147483647, 2147483647, 250000. The maximum
  // cabinet size bounds the whole archive: a set that could exceed it fails
  // in AddFile, before anything is written. libgcab writes one folder per
  // cabinet, so the folder threshold is kept but opens no further folder.
  CCabinetBuilder(uint16_t setNumber, uint64_t maxCabinetSize, uint64_t nextCabinetSize,
                  uint64_t folderThreshold);
  virtual ~CCabinetBuilder();
  CCabinetBuilder(const CCabinetBuilder&) = delete;
  CCabinetBuilder& operator=(const CCabinetBuilder&) = delete;

  bool Create(const std::string& folder, const std::string& namePrefix, const std::string& diskPrefix,
              bool createFolder);
  // nameInCabinet null: the source's file name.
  bool AddFile(const std::string& source, const char* nameInCabinet, bool compress, bool execute);
  bool Flush();

  bool IsCreated() const { return m_created; }
  const std::string& FirstCabinetName() const { return m_firstCabinetName; }
  // The path of the archive that Flush writes.
  std::string CabinetPath() const;
  const std::string& LastError() const { return m_error; }

  // The format keeps sizes and offsets in 32 bits.
  static constexpr uint64_t kFormatLimit = 0xFFFFFFFFull;

protected:
  virtual std::string SetDiskName(int diskNumber);
  virtual std::string SetCabinetName(int cabinetNumber);
  // A false result aborts the operation that called the hook.
  virtual bool OnFilePlaced(const std::string& file, uint64_t size, bool continuation, int diskNumber,
                            const std::string& cabinetName);
  virtual bool OnFileStatus(uint64_t uncompressed, uint64_t compressed);
  virtual bool OnFolderStatus(uint64_t uncompressed, uint64_t compressed);
  virtual uint64_t OnCabinetStatus(uint64_t estimated, uint64_t actual);

private:
  bool Fail(std::string message);
  void Destroy();
  bool StartFolder(bool compress);

  uint16_t m_setNumber;
  uint64_t m_maxCabinetSize;
  uint64_t m_nextCabinetSize;
  uint64_t m_folderThreshold;
  bool m_created = false;
  std::string m_cabinetFolder;
  std::string m_namePrefix;
  std::string m_diskPrefix;
  std::string m_firstCabinetName;
  std::string m_diskName;
  std::string m_cabinetName;
  int m_cabinetNumber = 0;
  int m_diskNumber = 0;
  std::string m_error;
  _GCabCabinet* m_cabinet = nullptr;
  _GCabFolder* m_folder = nullptr;
  bool m_folderCompressed = false;
  uint64_t m_folderBytes = 0;
  uint64_t m_totalBytes = 0;
  uint64_t m_fileCount = 0;
  std::vector<std::string> m_names;
};
