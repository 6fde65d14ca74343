// SpatialIndexer: the renderer's culling index of drawable objects; declared here so the renderer can hand it out.
#ifndef SPATIAL_INDEXER_H
#define SPATIAL_INDEXER_H

class SpatialIndexer;

#endif
