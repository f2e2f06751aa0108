// Sprite batches: positions already in world space, one colour per vertex.
attribute vec2 aPosition;
attribute vec2 aTexCoord;
attribute vec4 aColor;

uniform mat4 uProjection;
uniform mat4 uModelView;
uniform vec2 uTextureCoordinateScale;

varying vec4 vColor;
varying vec2 vTexCoord;

void main() {
    vColor = aColor;
    vTexCoord = aTexCoord * uTextureCoordinateScale;
    gl_Position = uProjection * uModelView * vec4(aPosition, 0.0, 1.0);
}
