// Tile maps: one quad per tile in tile units, placed by the object transform and scaled by the tile size.
attribute vec2 aPosition;
attribute vec2 aTexCoord;

uniform mat4 uProjection;
uniform mat4 uModelView;
uniform mat4 uObjectTransform;
uniform vec2 uTileSize;
uniform vec2 uTextureCoordinateScale;

varying vec2 vTexCoord;

void main() {
    vTexCoord = aTexCoord * uTextureCoordinateScale;
    gl_Position = uProjection * uModelView * uObjectTransform * vec4(aPosition * uTileSize, 0.0, 1.0);
}
