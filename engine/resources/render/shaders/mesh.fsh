// Meshes: texel times the tinted vertex colour.
precision mediump float;

uniform sampler2D uTexUnit0;
uniform float uUseAlphaTexture;

varying vec4 vColor;
varying vec2 vTexCoord;

void main() {
    vec4 texel = texture2D(uTexUnit0, vTexCoord);
    // Alpha textures (glyph pages) give coverage only; the colour comes from the vertex.
    if (uUseAlphaTexture > 0.5) {
        texel = vec4(1.0, 1.0, 1.0, texel.a);
    }
    gl_FragColor = texel * vColor;
}
