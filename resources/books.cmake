# The packaged books and the book server tree, made at build time with pwpack from Debian's fortunes-zh:
#  - books/tang300.pw (唐詩三百首) and books/song100.pw (宋詞), one chapter per poet, a few chapters stored
#    enciphered so that both chapter forms ship, and books/list.txt naming them;
#  - ${CMAKE_BINARY_DIR}/server-tree/books/external/: the enciphered catalogue books_intro.pw and the
#    enciphered archives of the two books and of a third, mingju (古詩詞名句, from the quotation file),
#    for the download tests.
# The cipher key is the shipped configuration's storeString.

set(LANTAI_FORTUNES_DIR "/usr/share/games/fortunes" CACHE PATH "Where fortunes-zh keeps its files")
find_program(LANTAI_OPENCC opencc)

if(NOT LANTAI_OPENCC OR NOT EXISTS "${LANTAI_FORTUNES_DIR}/tang300")
  message(WARNING "opencc or fortunes-zh is missing (scripts/install-deps installs them): no packaged books")
  return()
endif()

file(READ "${CMAKE_CURRENT_SOURCE_DIR}/shipped/config/lantai.json" lantai_config_json)
string(JSON LANTAI_BOOK_KEY GET "${lantai_config_json}" storeString)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_SOURCE_DIR}/shipped/config/lantai.json")

set(books_work "${CMAKE_BINARY_DIR}/book-work")
set(books_out "${LANTAI_RESOURCES_OUT}/books")
set(server_books "${books_work}/server-books")
set(server_tree "${CMAKE_BINARY_DIR}/server-tree")
set(novel_script "${CMAKE_SOURCE_DIR}/scripts/fortunes-to-novel.cmake")
# pwpack may run under the sanitizers of the build; the font libraries keep caches for the whole run.
set(pwpack_cmd ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:pwpack>)

# lantai_book(<id> <fortune file> <form> <title> <author> <description> <enciphered chapters> <archive out>)
function(lantai_book id fortune form title author description enciphered archive)
  set(novel "${books_work}/${id}.txt")
  add_custom_command(
    OUTPUT "${novel}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${books_work}"
    COMMAND ${CMAKE_COMMAND} -DIN=${LANTAI_FORTUNES_DIR}/${fortune} -DOUT=${novel} -DFORM=${form}
            -DTITLE=${title} -DAUTHOR=${author} -DOPENCC=${LANTAI_OPENCC} -P ${novel_script}
    DEPENDS "${novel_script}" "${LANTAI_FORTUNES_DIR}/${fortune}"
    COMMENT "Preparing the text of ${title}"
    VERBATIM)
  add_custom_command(
    OUTPUT "${archive}"
    COMMAND ${pwpack_cmd} book ${novel} ${books_work}/folders --id ${id} --title ${title} --author ${author}
            --category 詩詞 --description ${description} --encipher-chapters=${enciphered}
            --key ${LANTAI_BOOK_KEY}
    COMMAND ${pwpack_cmd} pack ${books_work}/folders/${id} ${archive}
    DEPENDS "${novel}" pwpack "${CMAKE_CURRENT_SOURCE_DIR}/shipped/config/lantai.json"
    COMMENT "Packing the book ${id}"
    VERBATIM)
endfunction()

lantai_book(tang300 tang300 tang 唐詩三百首 蘅塘退士
  "清代蘅塘退士編選的唐詩讀本，收錄七十餘位唐代詩人的古詩、律詩與絕句。本書依詩人分章，每首詩以題目為標題。"
  "2,5,9" "${books_out}/tang300.pw")
lantai_book(song100 song100 song 宋詞 宋代諸家
  "宋代名家詩作一百首，自柳開、王禹偁至文天祥、鄭思肖。本書依詩人分章，每首詩以題目為標題。"
  "3,6" "${books_out}/song100.pw")
lantai_book(mingju chinese quotes 古詩詞名句 歷代名家
  "唐宋以來名家詩詞中的名句摘錄，依作者分章，同一作品的名句歸於一處。"
  "2" "${server_books}/mingju.pw")

# The packaged list.
file(WRITE "${books_work}/list.txt.in" "tang300;song100")
add_custom_command(
  OUTPUT "${books_out}/list.txt"
  COMMAND ${CMAKE_COMMAND} -E copy "${books_work}/list.txt.in" "${books_out}/list.txt"
  DEPENDS "${books_work}/list.txt.in"
  COMMENT "Writing the packaged book list"
  VERBATIM)

# The server tree: copies of the packaged archives and the third book, enciphered, with the catalogue.
set(server_outputs "")
foreach(id IN ITEMS tang300 song100 mingju)
  list(APPEND server_outputs "${server_tree}/books/external/${id}.pw")
endforeach()
list(APPEND server_outputs "${server_tree}/books/external/books_intro.pw")
add_custom_command(
  OUTPUT ${server_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${server_books}"
  COMMAND ${CMAKE_COMMAND} -E copy "${books_out}/tang300.pw" "${books_out}/song100.pw" "${server_books}"
  COMMAND ${pwpack_cmd} server-tree ${server_books} ${server_tree} --key ${LANTAI_BOOK_KEY}
  DEPENDS "${books_out}/tang300.pw" "${books_out}/song100.pw" "${server_books}/mingju.pw" pwpack
  COMMENT "Making the book server tree"
  VERBATIM)

list(APPEND LANTAI_GENERATED_RESOURCES "${books_out}/tang300.pw" "${books_out}/song100.pw" "${books_out}/list.txt"
     ${server_outputs})
