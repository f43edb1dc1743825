/*
 * Builds the texts that the three serial exception types return from what(). Each text names the
 * type and the failed operation. An IOException text adds the source file, the line and, when an
 * error number is given, the system's message for it.
 */
#include <serial/Serial.h>

#include <system_error>

namespace serial
{

// For example, open gives "SerialException open failed."
SerialException::SerialException (const char* description)
    : text (std::string ("SerialException ") + description + " failed.")
{
}

IOException::IOException (std::string f, int l, const char* description)
    : file (std::move (f)), line (l), errorNumber (0)
{
    text = "IO Exception: " + std::string (description) + ", file " + file + ", line "
         + std::to_string (line) + ".";
}

IOException::IOException (std::string f, int l, int errnum)
    : file (std::move (f)), line (l), errorNumber (errnum)
{
    // The system's message for the error number (thread-safe, unlike strerror).
    text = "IO Exception (" + std::to_string (errnum) + "): "
         + std::generic_category().message (errnum) + ", file " + file + ", line "
         + std::to_string (line) + ".";
}

PortNotOpenedException::PortNotOpenedException (const char* operation)
    : text (std::string ("PortNotOpenedException ") + operation + " failed.")
{
}

} // namespace serial
