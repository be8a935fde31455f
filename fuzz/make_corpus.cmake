# Fills the fuzzers' seed folders from the shipped content and the seeds kept here (text only).
# cmake -DCONTENT=... -DSEEDS=... -DOUT=... -P make_corpus.cmake
file(REMOVE_RECURSE ${OUT}/scene ${OUT}/input ${OUT}/prefs ${OUT}/gltf)
file(MAKE_DIRECTORY ${OUT}/scene ${OUT}/input ${OUT}/prefs ${OUT}/gltf)

# Scenes, templates and assets small enough to mutate quickly (the big levels take seconds).
file(GLOB_RECURSE content_json RELATIVE ${CONTENT} ${CONTENT}/*.json)
foreach(rel ${content_json})
  file(SIZE ${CONTENT}/${rel} size)
  if(size LESS 65536)
    string(REPLACE "/" "_" flat ${rel})
    configure_file(${CONTENT}/${rel} ${OUT}/scene/${flat} COPYONLY)
  endif()
endforeach()

file(GLOB input_seeds ${SEEDS}/input/* ${CONTENT}/input/*.json)
file(COPY ${input_seeds} DESTINATION ${OUT}/input)
file(GLOB prefs_seeds ${SEEDS}/prefs/*)
file(COPY ${prefs_seeds} DESTINATION ${OUT}/prefs)
file(GLOB models ${CONTENT}/models/*.gltf)
file(COPY ${models} DESTINATION ${OUT}/gltf)
