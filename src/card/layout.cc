#include "card/layout.h"

namespace mvra {

const KnownCardFile kKnownCardFiles[kKnownFileCount] = {
    {"DIGI_SPDDAT", 11, 0xA00000}, {"DIGI_24H001", 11, 0x80000}, {"DIGI_DAT001", 11, 0},
    {"DIGI_ENGDAT", 11, 0},        {"EVE_RECODAT", 11, 0},       {"NRMFIRMA", 8, 0},
    {"BOT2FIRM", 8, 0},            {"BOT1FIRM", 8, 0},           {"DIGIFIRM", 8, 0},
    {"LCD_FONT", 8, 0},            {"USERAPPL009", 11, 0},       {"USERAPPL01", 10, 0},
    {"USERAPPL02", 10, 0},         {"USERAPPL03", 10, 0},        {"USERAPPL04", 10, 0},
    {"USERAPPL05", 10, 0},         {"USERAPPL06", 10, 0},
};

}  // namespace mvra
