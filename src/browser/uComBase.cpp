/*
 * Turns interface IDs and result codes into text for error messages. GuidToString writes the
 * braced, upper-case form, and HResultMessage gives a fixed English phrase for each code it knows
 * and a hexadecimal fallback for every other code.
 */
#include "uComBase.h"

#include <cstdio>

std::string GuidToString(const Guid& g) {
    // The braced text is always 38 characters, so with the terminating null it fills the buffer
    // exactly; IID_IUnknown, for example, prints as {00000000-0000-0000-C000-000000000046}.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::string HResultMessage(HRESULT hr) {
    switch (hr) {
    case S_OK:
        return "The operation completed successfully";
    case E_NOTIMPL:
        return "Not implemented";
    case E_NOINTERFACE:
        return "No such interface supported";
    case E_POINTER:
        return "Invalid pointer";
    case E_FAIL:
        return "Unspecified error";
    case DISP_E_MEMBERNOTFOUND:
        return "Member not found";
    case DISP_E_PARAMNOTFOUND:
        return "Parameter not found";
    case DISP_E_TYPEMISMATCH:
        return "Type mismatch";
    case DISP_E_EXCEPTION:
        return "Exception occurred";
    case DISP_E_BADPARAMCOUNT:
        return "Invalid number of parameters";
    case CONNECT_E_NOCONNECTION:
        return "No such connection";
    case CONNECT_E_CANNOTCONNECT:
        return "The sink does not support the interface of this connection point";
    default: {
        char text[40];
        // The cast to unsigned prints the code's bit pattern rather than a negative number, so
        // -2147024891 reads as Error 0x80070005.
        std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(hr));
        return text;
    }
    }
}
