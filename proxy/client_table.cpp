// The client table behind one mutex: the UDP receive thread registers and
// unregisters, the main thread copies it each round and sets the marks.
#include "proxy/client_table.h"

#include "platform/tvl_assert.h"

#include <cstring>
#include <mutex>

namespace {

// Every public call takes this lock before it touches Table or Count, so the receive thread and
// the main thread never see a slot half changed.
std::mutex TableLock;
ClientSlot Table[ClientTableSize];
// The number of slots with inUse set: TakeFreeSlot raises it, UnregisterClient lowers it and
// ResetClientTable zeroes it.
int Count = 0;

bool SameSender(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The slot of clientId registered from that sender; with gone, the first
// slot of clientId whose owner is gone instead.
int FindClient(int32_t clientId, const sockaddr_in& from, bool gone = false)
{
    for (int i = 0; i < ClientTableSize; ++i) {
        const ClientSlot& s = Table[i];
        // A match needs the slot in use and the same clientId; then either the same port and
        // address or, with gone, the ownerGone mark whatever the sender.
        if (s.inUse && s.clientId == clientId && (gone ? s.ownerGone : SameSender(s.address, from)))
            return i;
    }
    return -1;
}

int TakeFreeSlot(int32_t clientId)
{
    if (Count >= ClientTableSize)
        return -1;
    for (int i = 0; i < ClientTableSize; ++i) {
        if (!Table[i].inUse) {
            Table[i].inUse = true;
            // The slot keeps its own index so that a copy made by CopyClientTable can find its way
            // back in MarkPlanSent.
            Table[i].index = static_cast<uint32_t>(i);
            Table[i].clientId = clientId;
            ++Count;
            return i;
        }
    }
    // Count is the number of slots in use: below the size one is free.
    TVL_ASSERT(false && "client count below the table size but no free slot");
    return -1;
}

}  // namespace

int RegisterClient(int32_t clientId, const sockaddr_in& from)
{
    std::lock_guard<std::mutex> lock(TableLock);
    // Lookup order: the same sender first, then a slot of this id whose owner is gone (it takes
    // the new address), then a free slot. For example, client 7 back from a new port after its old
    // address was noted gone gets its old slot again.
    int slot = FindClient(clientId, from);
    if (slot < 0)
        slot = FindClient(clientId, from, true);
    if (slot < 0)
        slot = TakeFreeSlot(clientId);
    if (slot < 0)
        return -1;
    Table[slot].planSent = false;
    Table[slot].trafficWanted = false;
    Table[slot].ownerGone = false;
    Table[slot].address = from;
    // Each registration moves the generation on, so a copy taken before it no longer matches in
    // MarkPlanSent.
    ++Table[slot].generation;
    return slot;
}

bool UnregisterClient(int32_t clientId, const sockaddr_in& from)
{
    std::lock_guard<std::mutex> lock(TableLock);
    // Only the sender that registered the id can free the slot.
    int slot = FindClient(clientId, from);
    if (slot < 0)
        return false;
    --Count;
    Table[slot].inUse = false;
    Table[slot].planSent = false;
    Table[slot].trafficWanted = false;
    Table[slot].ownerGone = false;
    std::memset(&Table[slot].address, 0, sizeof(Table[slot].address));
    Table[slot].address.sin_family = AF_INET;
    return true;
}

bool IsRegisteredClient(int32_t clientId, const sockaddr_in& from)
{
    std::lock_guard<std::mutex> lock(TableLock);
    return FindClient(clientId, from) >= 0;
}

void NoteClientGone(const sockaddr_in& address)
{
    std::lock_guard<std::mutex> lock(TableLock);
    // Every slot of that address is marked, whatever its clientId.
    for (ClientSlot& s : Table) {
        if (s.inUse && SameSender(s.address, address))
            s.ownerGone = true;
    }
}

void NoteClientHeard(const sockaddr_in& address)
{
    std::lock_guard<std::mutex> lock(TableLock);
    for (ClientSlot& s : Table) {
        if (s.inUse && SameSender(s.address, address))
            s.ownerGone = false;
    }
}

bool IsSlotOwner(int slot, int32_t clientId, const sockaddr_in& from)
{
    if (slot < 0 || slot >= ClientTableSize)
        return false;
    std::lock_guard<std::mutex> lock(TableLock);
    const ClientSlot& s = Table[slot];
    return s.inUse && s.clientId == clientId && SameSender(s.address, from);
}

int ClientCount()
{
    std::lock_guard<std::mutex> lock(TableLock);
    return Count;
}

void CopyClientTable(ClientSlot out[ClientTableSize])
{
    std::lock_guard<std::mutex> lock(TableLock);
    // The main thread works on this copy; the table may change after the lock is released.
    std::memcpy(out, Table, sizeof(Table));
}

void MarkPlanSent(const ClientSlot& copied)
{
    std::lock_guard<std::mutex> lock(TableLock);
    // A copied slot carries the index the table gave it.
    TVL_ASSERT(copied.index < ClientTableSize);
    // The modulo keeps the index inside the table even where the assertion does not stop.
    ClientSlot& slot = Table[copied.index % ClientTableSize];
    // A slot freed or registered again since the copy was made is left unmarked.
    if (slot.inUse && slot.generation == copied.generation)
        slot.planSent = true;
}

bool SetTrafficWanted(int slot, bool wanted)
{
    if (slot < 0 || slot >= ClientTableSize)
        return false;
    std::lock_guard<std::mutex> lock(TableLock);
    // A slot freed since the wish was made wants nothing.
    Table[slot].trafficWanted = wanted && Table[slot].inUse;
    return true;
}

bool AnyTrafficWanted()
{
    std::lock_guard<std::mutex> lock(TableLock);
    for (const ClientSlot& slot : Table) {
        // Freed slots do not count, because UnregisterClient clears their flag.
        if (slot.trafficWanted)
            return true;
    }
    return false;
}

void ResetClientTable()
{
    std::lock_guard<std::mutex> lock(TableLock);
    std::memset(Table, 0, sizeof(Table));
    Count = 0;
}
