# cmake --install: the public headers and the static libraries, the CMake package
# (find_package(ObjModel CONFIG), targets ObjModel::model and ObjModel::math), objmodel.pc,
# and the objmodel tool when it is built. Headers go below include/objmodel, so that the
# folder names math/ and model/ cannot collide with another package's, and are included as
# in this tree: #include "model/ObjModel.h".
include(CMakePackageConfigHelpers)

set(OBJMODEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ObjModel)

# Only the public headers: model/ObjModel.h, and math/, which is all interface (ObjModel.h
# includes Matrix4.h, Vector2.h and Vector3.h, and Matrix4.h the rest of the matrices; Line.h
# and Plane.h are ObjModel::math's own). The other headers in model/ belong to the reader
# and writer inside the library and are not installed.
install(FILES ${PROJECT_SOURCE_DIR}/model/ObjModel.h
        DESTINATION ${OBJMODEL_INSTALL_INCLUDEDIR}/model)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/math
        DESTINATION ${OBJMODEL_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(TARGETS mathlib modellib EXPORT ObjModelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT ObjModelTargets NAMESPACE ObjModel:: DESTINATION ${OBJMODEL_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ObjModelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ObjModelConfig.cmake INSTALL_DESTINATION ${OBJMODEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ObjModelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ObjModelConfig.cmake
              ${PROJECT_BINARY_DIR}/ObjModelConfigVersion.cmake
        DESTINATION ${OBJMODEL_CMAKE_DIR})

file(RELATIVE_PATH OBJMODEL_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" OBJMODEL_PC_PREFIX_FROM_PCDIR ${OBJMODEL_PC_PREFIX_FROM_PCDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/objmodel.pc.in ${PROJECT_BINARY_DIR}/objmodel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/objmodel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET objmodel)
    install(TARGETS objmodel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
