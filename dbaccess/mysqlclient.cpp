/*
 * Loads the MariaDB client library at run time and fills a table of function pointers from it. The
 * first successful LoadMySqlClient call opens the library and binds the names; later calls return
 * the same table. Each failure is raised as a DatabaseError.
 */
#include "dbaccess/mysqlclient.h"

#include "platform/errors.h"

#include <dlfcn.h>

#include <mutex>

namespace karvo {
namespace {

constexpr const char* kLibraryName = "libmariadb.so.3";

template <class F>
void Resolve(void* library, F& target, const char* name)
{
    void* symbol = dlsym(library, name);
    if (!symbol)
        throw DatabaseError(QStringLiteral("MySQL Error A kliens könyvtárból (%1) hiányzik: %2")
                                .arg(QString::fromLatin1(kLibraryName), QString::fromLatin1(name)));
    // dlsym returns an untyped address. F comes from the member's declaration, so member and name
    // must belong to the same function, or calls would go wrong unnoticed.
    target = reinterpret_cast<F>(symbol);
}

MySqlClient Bind(void* library)
{
    // Filled as a local copy: if a name is missing, the exception leaves the shared table
    // untouched.
    MySqlClient c;
    Resolve(library, c.init, "mysql_init");
    Resolve(library, c.options, "mysql_options");
    Resolve(library, c.real_connect, "mysql_real_connect");
    Resolve(library, c.select_db, "mysql_select_db");
    Resolve(library, c.set_character_set, "mysql_set_character_set");
    Resolve(library, c.close, "mysql_close");
    Resolve(library, c.real_query, "mysql_real_query");
    Resolve(library, c.store_result, "mysql_store_result");
    Resolve(library, c.free_result, "mysql_free_result");
    Resolve(library, c.field_count, "mysql_field_count");
    Resolve(library, c.more_results, "mysql_more_results");
    Resolve(library, c.next_result, "mysql_next_result");
    Resolve(library, c.num_rows, "mysql_num_rows");
    Resolve(library, c.num_fields, "mysql_num_fields");
    Resolve(library, c.fetch_fields, "mysql_fetch_fields");
    Resolve(library, c.fetch_row, "mysql_fetch_row");
    Resolve(library, c.fetch_lengths, "mysql_fetch_lengths");
    Resolve(library, c.row_tell, "mysql_row_tell");
    Resolve(library, c.row_seek, "mysql_row_seek");
    Resolve(library, c.error, "mysql_error");
    Resolve(library, c.errnum, "mysql_errno");
    Resolve(library, c.affected_rows, "mysql_affected_rows");
    Resolve(library, c.real_escape_string, "mysql_real_escape_string");
    Resolve(library, c.get_socket, "mysql_get_socket");
    Resolve(library, c.ping, "mysql_ping");
    Resolve(library, c.set_local_infile_handler, "mysql_set_local_infile_handler");
    return c;
}

} // namespace

const MySqlClient& LoadMySqlClient()
{
    static std::mutex lock;
    static MySqlClient client;
    static bool bound = false;
    // Held through loading and binding, so two threads making their first call together cannot
    // bind twice or see a half-filled table.
    const std::lock_guard guard(lock);
    if (bound)
        return client;
    // The handle is never closed: the library stays loaded until the program ends.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw DatabaseError(QStringLiteral("MySQL Error A kliens könyvtár nem tölthető be: %1")
                                .arg(QString::fromLatin1(kLibraryName)));
    client = Bind(library);
    // Set last, so a failed load or bind leaves it false and the next call starts over. Once it is
    // true the table no longer changes, and callers may keep the reference.
    bound = true;
    return client;
}

} // namespace karvo
