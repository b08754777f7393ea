// Reads of the card in a slot straight through the reader driver, for what
// the library does not tell: the management block as it stands, and
// whether the areas its directory lists lie on the card.
#ifndef MVRA_APP_CARD_CARD_ACCESS_H_
#define MVRA_APP_CARD_CARD_ACCESS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace mvra::app {

// `length` bytes from `address` of the card in `slot`: the driver's status
// (0 when read).
std::int32_t ReadCardBytes(std::int32_t slot, std::uint32_t address, std::uint32_t length,
                           std::vector<std::uint8_t>* bytes);

// The management block (kMgmtBlockSize bytes at kMgmtBlockAddress).
std::int32_t ReadManagementBlock(std::int32_t slot, std::vector<std::uint8_t>* block);

// What is wrong with the directory of the card in `slot`, in words ("slot
// 0 (DIGI_SPDDAT) ends past the card"), or empty when every area it lists
// lies whole on the card, once, with its end after its start. Empty too
// when the block cannot be read or carries no recorder layout: the
// library answers those itself.
std::string DirectoryDamage(std::int32_t slot);

}  // namespace mvra::app

#endif  // MVRA_APP_CARD_CARD_ACCESS_H_
