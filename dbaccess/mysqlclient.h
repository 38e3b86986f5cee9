#pragma once

// The MariaDB client library, loaded at run time. Its header gives the types
// only; the program never links the library, so a machine without it still
// starts and reports the missing library when the first connection opens.
#include <mariadb/mysql.h>

namespace karvo {

// Entry points of the client library, looked up by their exported names.
struct MySqlClient {
    decltype(&::mysql_init) init = nullptr;
    decltype(&::mysql_options) options = nullptr;
    decltype(&::mysql_real_connect) real_connect = nullptr;
    decltype(&::mysql_select_db) select_db = nullptr;
    decltype(&::mysql_set_character_set) set_character_set = nullptr;
    decltype(&::mysql_close) close = nullptr;
    decltype(&::mysql_real_query) real_query = nullptr;
    decltype(&::mysql_store_result) store_result = nullptr;
    decltype(&::mysql_free_result) free_result = nullptr;
    decltype(&::mysql_field_count) field_count = nullptr;
    decltype(&::mysql_more_results) more_results = nullptr;
    decltype(&::mysql_next_result) next_result = nullptr;
    decltype(&::mysql_num_rows) num_rows = nullptr;
    decltype(&::mysql_num_fields) num_fields = nullptr;
    decltype(&::mysql_fetch_fields) fetch_fields = nullptr;
    decltype(&::mysql_fetch_row) fetch_row = nullptr;
    decltype(&::mysql_fetch_lengths) fetch_lengths = nullptr;
    decltype(&::mysql_row_tell) row_tell = nullptr;
    decltype(&::mysql_row_seek) row_seek = nullptr;
    decltype(&::mysql_error) error = nullptr;
    decltype(&::mysql_errno) errnum = nullptr;
    decltype(&::mysql_affected_rows) affected_rows = nullptr;
    decltype(&::mysql_real_escape_string) real_escape_string = nullptr;
    decltype(&::mysql_get_socket) get_socket = nullptr;
    decltype(&::mysql_ping) ping = nullptr;
    decltype(&::mysql_set_local_infile_handler) set_local_infile_handler = nullptr;
};

// Loads "libmariadb.so.3" once (it stays loaded until the program ends) and
// resolves every entry point. A missing library or entry point raises a
// DatabaseError naming it; a later call tries again.
const MySqlClient& LoadMySqlClient();

} // namespace karvo
