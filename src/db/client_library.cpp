/*
 * Loads the Firebird client with dlopen, fetches its master interface, and keeps one ClientLibrary
 * per path in a static map that is never emptied. ThrowingStatus wraps a status taken from that
 * master and, after a call reports errors, throws a DatabaseError. That error carries the
 * formatted message and the engine's gds codes.
 */
#include "db/client_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace db {

namespace {
using GetMaster = Firebird::IMaster* (*)();

std::string formatStatus(Firebird::IUtil* util, Firebird::IStatus* status)
{
    char buffer[2048];
    util->formatStatus(buffer, sizeof buffer, status);
    std::string text(buffer);
    // Trailing newlines and spaces are trimmed so the message can be embedded in longer text.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}
}  // namespace

ClientLibrary::ClientLibrary(std::string path, Firebird::IMaster* master)
    : path_(std::move(path)),
      master_(master),
      util_(master->getUtilInterface()),
      provider_(master->getDispatcher())
{
}

ClientLibrary& ClientLibrary::load(const std::string& path)
{
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<ClientLibrary>> loaded;
    // Lookup and load happen under one lock, so two threads asking for the same path share a
    // single object.
    std::lock_guard lock(guard);
    if (auto it = loaded.find(path); it != loaded.end())
        return *it->second;

    // RTLD_NOW resolves every symbol here, so a broken library fails at load time. RTLD_LOCAL
    // keeps its symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw DatabaseError("Cannot load the Firebird client library \"" + path
                            + "\": " + (reason ? reason : "unknown reason"));
    }
    auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
    Firebird::IMaster* master = getMaster ? getMaster() : nullptr;
    if (!master) {
        dlclose(handle);
        throw DatabaseError("\"" + path + "\" is not a Firebird 3 or later client library");
    }
    auto& library = loaded[path];
    // The constructor is private, so std::make_unique cannot reach it.
    library.reset(new ClientLibrary(path, master));
    return *library;
}

ThrowingStatus::ThrowingStatus(const ClientLibrary& client)
    : BaseStatusWrapper(client.master()->getStatus()),
      util_(client.util())
{
}

ThrowingStatus::~ThrowingStatus() { status->dispose(); }

void ThrowingStatus::checkException(ThrowingStatus* wrapper)
{
    // Nothing is inspected until a call has marked the wrapper dirty and its state holds errors.
    if (!wrapper->dirty || !(wrapper->getState() & Firebird::IStatus::STATE_ERRORS))
        return;
    std::vector<long> codes;
    for (const ISC_STATUS* item = wrapper->getErrors(); *item != isc_arg_end;) {
        const ISC_STATUS kind = *item++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(*item));
        // The error vector is a sequence of kind and value pairs. A counted string has two values
        // after its kind, so the walk skips two there and one everywhere else.
        item += kind == isc_arg_cstring ? 2 : 1;  // a counted string is a length and a pointer
    }
    std::string message = formatStatus(wrapper->util_, wrapper->status);
    // The message is formatted before clearing, because clearing empties the status it reads.
    wrapper->clearException();
    throw DatabaseError(message, std::move(codes));
}

}  // namespace db
