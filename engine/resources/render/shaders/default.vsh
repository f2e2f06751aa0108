// Default program: unit quads and meshes with per-vertex colour.
attribute vec3 aPosition;
attribute vec4 aColor;
attribute vec2 aTexCoord;

uniform mat4 uProjection;
uniform mat4 uModelView;
uniform vec2 uTextureCoordinateScale;

varying vec4 vColor;
varying vec2 vTexCoord;

void main() {
    vColor = aColor;
    vTexCoord = aTexCoord * uTextureCoordinateScale;
    gl_Position = uProjection * uModelView * vec4(aPosition, 1.0);
}
