#pragma once
// What the shelf screen shows (BookStore::State is this enumeration).
namespace lantai {

enum class BookStoreState { Cover = 0, Books = 1 };

}  // namespace lantai
