#pragma once
// The program's fixed names.
namespace dexlin::AppInfo
{
/** The application's name, also the main window's title. */
inline constexpr const char* applicationName = "DEXLIN";
inline constexpr const char* version = "3.0.16";
/** The title of the program's own message boxes. */
inline constexpr const char* productName = "Dexlin";
inline constexpr const char* skinDocumentEntry = "__components.xml";
inline constexpr double skinEngineVersion = 2.0;
inline constexpr int titleBarHeight = 27;
inline constexpr unsigned int windowBackground = 0xff868686;
} // namespace dexlin::AppInfo
