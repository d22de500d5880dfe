#pragma once
// Which list the bookshelf shows.
namespace lantai {

enum class BookListMode { Internal = 0, External = 1 };

}  // namespace lantai
